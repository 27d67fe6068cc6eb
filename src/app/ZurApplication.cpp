/*
 * Runs the program's start-up without any window. The constructor builds the connection, loads the
 * query repository through it, then creates the parameter module, binds it globally and to the two
 * year objects, and creates the data module. Start then installs the field labels and box rules,
 * checks the repository version, opens the database, reads the school identity, creates the store
 * and loads the datasets through it. Each step that fails shows its own message and makes Start
 * return false. The destructor undoes the global bindings before freeing what they point to.
 */
#include "app/ZurApplication.h"

#include "dataset/FieldLabel.h"
#include "db/SqlDialect.h"
#include "db/VxParamManager.h"
#include "db/ZurConnection.h"
#include "db/ZurQuery.h"
#include "declaration/ZurCatalogue.h"
#include "declaration/zurMDati.h"
#include "forms/ZurFormDescription.h"
#include "forms/ZurFormLabels.h"
#include "forms/ZurFormRules.h"
#include "payroll/QenMParams.h"
#include "payroll/QenParametri.h"
#include "payroll/nymCAnno.h"
#include "payroll/nymCQueryText.h"
#include "platform/Platform.h"
#include "platform/ZurError.h"
#include "platform/ZurPaths.h"
#include "platform/ZurSettings.h"
#include "platform/zurUGlobal.h"
#include "store/NymDBCds.h"

#include <QDir>
#include <QFileInfo>

TZurApplication::TZurApplication(TOptions options) : m_options(std::move(options)) {
  // The root must be set before zur::RootDir() is read on the next line to build the connection's
  // bin/ path; an empty option keeps the default root.
  if (!m_options.rootDir.isEmpty()) zur::SetRootDir(m_options.rootDir);
  // The repository lies in the root's etc/qen/, which the connection finds
  // beside its bin/ folder; installed, the root is share/zur24/ and bin/ is
  // elsewhere.
  m_connection = std::make_unique<TdmZurConnection>(zur::RootDir() + QStringLiteral("bin/"));
  m_connection->LoadQueryRepository([](const QString& file) { QueryText().Load(file); });
  m_qenParametri = std::make_unique<TQenParametri>(TQenUtil::UserDir());
  m_params = std::make_unique<TdmQenParams>(&m_connection->xqoMain);
  SetDmQenParams(m_params.get());
  QenAnnoFinanziario().SetParams(m_params.get());
  NymAnnoScolastico().SetParams(m_params.get());
  m_dati = std::make_unique<TdmZurDati>();
}

// The order matters: the data module drops its store pointer before the store is freed, and the
// year objects and the global parameter pointer are cleared before m_params goes, so no global is
// left pointing at a freed module.
TZurApplication::~TZurApplication() {
  if (m_dati) m_dati->SetStore(nullptr);
  m_store.reset();
  m_labels.reset();
  m_boxRules.reset();
  QenAnnoFinanziario().SetParams(nullptr);
  NymAnnoScolastico().SetParams(nullptr);
  SetDmQenParams(nullptr);
  m_params.reset();
  if (m_connection) m_connection->CloseConnection();
}

QString TZurApplication::MissingFiscalCodeWarning() {
  return QStringLiteral(
      "Impossibile caricare il codice fiscale della scuola.\n\rAvviare il programma Sedario e "
      "quindi \"Sedi ed istituti\" nella sezione \"Utilità\"->\"Amministrazione\" da cui è "
      "possibile inserire il codice fiscale.");
}

// Only an SQLite target gets the file check. With createIfMissing the folder is made and the
// driver creates the file; without it, a missing file is reported and nothing is opened. Any other
// engine, or a URL that does not parse, goes straight to OpenConnection.
bool TZurApplication::OpenDatabase(bool createIfMissing) {
  const QString url = zur::DatabaseUrl(m_options.databaseUrl);
  m_connection->SetDatabaseUrl(url);
  const auto target = TDatabaseTarget::Parse(url);
  if (target && target->engine == TSqlEngine::SQLite) {
    if (createIfMissing) {
      QDir().mkpath(QFileInfo(target->path).absolutePath());
    } else if (!QFileInfo::exists(target->path)) {
      VxShowMessage(zur::MissingDatabaseMessage(target->path), TMsgDlgType::Error);
      return false;
    }
  }
  if (m_connection->OpenConnection()) return true;
  VxShowMessage(m_connection->LastError(), TMsgDlgType::Error);
  return false;
}

// The results of InstallFieldLabels and InstallFormRules are ignored, so a form description that
// cannot be read does not stop start-up. CreateStore must come before LoadDeclarationData, which
// loads through the store set there.
bool TZurApplication::Start() {
  // The values every subsystem reads; computing them first makes a bad root
  // directory show up before anything else.
  (void)zur::RootDir();
  (void)zur::CodeTableIndex();
  InstallFieldLabels();
  InstallFormRules();
  if (!QueryText().CheckVersion(m_options.version, m_options.executableName, zur::ApplicationTitle()))
    return false;
  if (!OpenDatabase()) return false;
  if (!LoadSchoolIdentity()) return false;
  CreateStore();
  return LoadDeclarationData();
}

bool TZurApplication::InstallFieldLabels() {
  try {
    auto labeller = zurform::MakeFieldLabeller(zurform::TZurFormDescription::Load());
    m_labels.reset(); // the previous scope first, so that this one restores what was before both
    m_labels = std::make_unique<zur::TFieldLabellerScope>(std::move(labeller));
    return true;
  } catch (const EZurError&) {
    return false;
  }
}

// Same order as InstallFieldLabels: the old scope ends before the new one is built.
bool TZurApplication::InstallFormRules() {
  try {
    auto rules = zurform::MakeBoxRules(zurform::TZurFormDescription::Load());
    m_boxRules.reset();
    m_boxRules = std::make_unique<TZurBoxRulesScope>(std::move(rules));
    return true;
  } catch (const EZurError&) {
    return false;
  }
}

QString TZurApplication::DataOpenWarning() {
  return QStringLiteral("Si è verificato un errore durante l'apertura dei dati. Non è possibile continuare, "
                        "il programma verrà chiuso");
}

// The store reads through the main connection, for the catalogue's year, program and month,
// without its wait display.
void TZurApplication::CreateStore() {
  m_store = std::make_unique<TNymDBCds>(TZurCatalogue::Year, QString::fromLatin1(TZurCatalogue::Program),
                                        TZurCatalogue::Month);
  m_store->SetConnection(&m_connection->xqoMain);
  m_store->SetShowWait(false);
  m_dati->SetStore(m_store.get());
}

bool TZurApplication::LoadDeclarationData() {
  // The second check runs only if LoadAll succeeded; both failures give the same warning.
  if (!m_dati->LoadAll() || !m_dati->AllActive()) {
    VxShowMessage(DataOpenWarning(), TMsgDlgType::Warning);
    return false;
  }
  return true;
}

void TZurApplication::EnterFirstDeclaration() {
  if (m_dati->cdsFrontespizio.IsEmpty()) {
    m_dati->New();
  } else {
    // Pending edits are posted before Open moves the datasets to a declaration.
    m_dati->PostAll();
    m_dati->Open();
  }
}

// The group id is read as text, trimmed and converted: " 12 " gives 12, and text that is not a
// number gives 0. A blank fiscal code, spaces only, stops start-up before the identity reaches the
// data module.
bool TZurApplication::LoadSchoolIdentity() {
  TZurQuery q(m_connection->xqoMain);
  TQenUtil::AssignStatement(QStringLiteral("QRY_SED"), q);
  const QVariant group = m_params->GetParams(QString::fromLatin1(VXUP_DwgId));
  q.ParamByName(QStringLiteral("IDWGID")).SetInteger(group.toString().trimmed().toLongLong());
  q.Open();
  m_schoolFiscalCode = q.FieldByName(QStringLiteral("SSEDNOMCODICEFISC")).AsString();
  m_schoolName = q.FieldByName(QStringLiteral("SSEDNOMLDESC")).AsString();
  q.Close();
  if (m_schoolFiscalCode.trimmed().isEmpty()) {
    VxShowMessage(MissingFiscalCodeWarning(), TMsgDlgType::Warning);
    return false;
  }
  m_dati->SetSchoolIdentity(m_schoolFiscalCode, m_schoolName);
  return true;
}
