/*
 * A fixed-size dialog that collects a PDF file name and a page choice (all pages, or a typed list)
 * and passes them to m_pagine's Copia when Copia is pressed. Sfoglia fills the name through the
 * platform's file prompt, typing a list selects the custom option, and Chiudi rejects the dialog.
 * A copy does not close the dialog, so several copies can follow one another.
 */
#include "ui/zurFPaginePDF.h"

#include "platform/Platform.h"
#include "platform/ZurError.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfmZurPaginePDF::TfmZurPaginePDF(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("fmZurPaginePDF"));
  setWindowTitle(QStringLiteral("Copia pagine PDF"));

  // The name starts at the file system root, and Sfoglia hands the current text to the file prompt
  // as its starting value.
  edFileName = new QLineEdit(QDir::rootPath(), this);
  edFileName->setMinimumWidth(320);
  auto* laFile = new QLabel(QStringLiteral("&File PDF:"), this);
  laFile->setBuddy(edFileName);
  buSfoglia = new QPushButton(QStringLiteral("&Sfoglia..."), this);
  // Sfoglia and Chiudi are not auto-default, so Enter in the fields presses Copia, the one default
  // button.
  buSfoglia->setAutoDefault(false);

  auto* gbPagine = new QGroupBox(QStringLiteral("Opzioni pagine"), this);
  raTutteLePagine = new QRadioButton(QStringLiteral("&Tutte le pagine"), gbPagine);
  raTutteLePagine->setChecked(true);
  raPersonalizzate = new QRadioButton(QStringLiteral("&Personalizzate"), gbPagine);
  edPersonalizza = new QLineEdit(gbPagine);
  laEsempio = new QLabel(QStringLiteral("(1-5,6,7,8-15)"), gbPagine);
  auto* pagine = new QGridLayout(gbPagine);
  pagine->addWidget(raTutteLePagine, 0, 0, 1, 3);
  pagine->addWidget(raPersonalizzate, 1, 0);
  pagine->addWidget(edPersonalizza, 1, 1);
  pagine->addWidget(laEsempio, 1, 2);
  pagine->setColumnStretch(1, 1);

  buChiudi = new QPushButton(QStringLiteral("&Chiudi"), this);
  buChiudi->setAutoDefault(false);
  buCopia = new QPushButton(QStringLiteral("C&opia"), this);
  buCopia->setDefault(true);

  auto* file = new QHBoxLayout;
  file->addWidget(laFile);
  file->addWidget(edFileName, 1);
  file->addWidget(buSfoglia);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(buChiudi);
  buttons->addWidget(buCopia);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(file);
  layout->addWidget(gbPagine);
  layout->addLayout(buttons);
  // The fixed size constraint keeps the dialog at its layout's size hint, so the user cannot
  // resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  setTabOrder(edFileName, buSfoglia);
  setTabOrder(buSfoglia, raTutteLePagine);
  setTabOrder(raTutteLePagine, raPersonalizzate);
  setTabOrder(raPersonalizzate, edPersonalizza);
  setTabOrder(edPersonalizza, buChiudi);
  setTabOrder(buChiudi, buCopia);

  connect(buSfoglia, &QPushButton::clicked, this, [this] { buSfogliaClick(); });
  // Typing a list means copying that list.
  connect(edPersonalizza, &QLineEdit::textEdited, this, [this] { raPersonalizzate->setChecked(true); });
  connect(buChiudi, &QPushButton::clicked, this, &QDialog::reject);
  connect(buCopia, &QPushButton::clicked, this, [this] { buCopiaClick(); });
}

TfmZurPaginePDF::~TfmZurPaginePDF() = default;

void TfmZurPaginePDF::buSfogliaClick() {
  QString fileName = edFileName->text();
  if (Platform().PromptForFileName(fileName, QStringLiteral("Adobe Acrobat (*.pdf)|*.pdf"),
                                   QStringLiteral("pdf"), QStringLiteral("Apri file di origine"), QString(),
                                   false))
    edFileName->setText(fileName);
  // The focus moves to Copia whether or not a file was picked, so Enter copies next.
  buCopia->setFocus();
}

// Returns Copia's result; an EZurError is shown and reported as WriteFailed, and any other
// exception leaves the method. The clicked handler discards the result.
TZurPaginePDF::TResult TfmZurPaginePDF::buCopiaClick() {
  try {
    return m_pagine.Copia(edFileName->text(), raTutteLePagine->isChecked(), edPersonalizza->text());
  } catch (const EZurError& e) {
    VxShowMessage(e.message(), TMsgDlgType::Error);
  }
  return TZurPaginePDF::TResult::WriteFailed;
}
