// The form's names of fields, as messages about a field use them, and the
// program-wide labeller that modules below the form description ask.
#include "dataset/ClientDataSet.h"
#include "dataset/FieldLabel.h"
#include "forms/ZurFormDescription.h"
#include "forms/ZurFormLabels.h"
#include "platform/ZurError.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace zurform;

namespace {

QString Q(const char* s) {
  return QString::fromUtf8(s);
}

const QString kInstalled = QStringLiteral(ZUR_SOURCE_DIR "/resources/USR/FR2024/Res/Modello/");

TEST(FormLabels, NameFieldsAsTheFormShowsThem) {
  const TZurFormDescription form = TZurFormDescription::Load(kInstalled);
  // Row code, column and the column's caption; a field with no column takes
  // the row's caption; a row without code names its caption and the column's.
  EXPECT_EQ(FieldLabelIn(form, Q("FIKSPESEAPPR4")), Q("Quadro IK, IK4 col. 2 Apprendisti e disabili"));
  EXPECT_EQ(FieldLabelIn(form, Q("fikspeseappr4")), Q("Quadro IK, IK4 col. 2 Apprendisti e disabili"));
  EXPECT_EQ(FieldLabelIn(form, Q("FIKVALIRAP1")),
            Q("Quadro IK, IK1 Retribuzioni spettanti al personale dipendente"));
  EXPECT_EQ(FieldLabelIn(form, Q("DIRAPPERIODOIMPOSTADAL")), Q("Frontespizio, Periodo d'imposta - dal"));
  EXPECT_EQ(FieldLabelIn(form, Q("SIRAPDENOM")), Q("Frontespizio, Denominazione o ragione sociale"));
  EXPECT_EQ(FieldLabelIn(form, Q("SIRCODREGIONE01")), Q("Quadro IR, IR1 col. 1 Codice regione"));
  EXPECT_EQ(FieldLabelIn(form, Q("SIRCODREGIONE")), Q("Quadro IR, Sez. III col. 1 Codice regione"));
  EXPECT_EQ(FieldLabelIn(form, Q("FIS01_2")).left(15), Q("Quadro IS, IS1 "));
  // A field the form does not show has no label.
  EXPECT_EQ(FieldLabelIn(form, Q("FIKAMMONTARE27")), QString());
  EXPECT_EQ(FieldLabelIn(form, Q("NOSUCHFIELD")), QString());

  // Every field the form shows has a label of its own page, and none repeats
  // the field name: the clerk never reads a dataset name.
  const auto labeller = MakeFieldLabeller(form);
  for (const TFormPage& page : form.Pages())
    for (const TFormField* f : page.Fields()) {
      const QString label = labeller->Label(f->name);
      EXPECT_TRUE(label.startsWith(PageLabel(page) + Q(", ")))
          << f->name.toStdString() << ": " << label.toStdString();
      if (f->kind != TControlKind::Label && !f->hidden) {
        EXPECT_FALSE(label.contains(f->name)) << f->name.toStdString() << ": " << label.toStdString();
      }
      EXPECT_EQ(label, FieldLabelIn(form, f->name));
    }
}

TEST(FormLabels, InstalledLabellerNamesFieldsProgramWide) {
  // Without a labeller a field keeps its dataset name.
  zur::SetFieldLabeller(nullptr);
  EXPECT_EQ(zur::FieldLabel(Q("FIKSPESEAPPR4")), Q("FIKSPESEAPPR4"));
  EXPECT_FALSE(zur::HasFieldLabel(Q("FIKSPESEAPPR4")));
  {
    zur::TFieldLabellerScope scope(MakeFieldLabeller(TZurFormDescription::Load(kInstalled)));
    EXPECT_EQ(zur::FieldLabel(Q("FIKSPESEAPPR4")), Q("Quadro IK, IK4 col. 2 Apprendisti e disabili"));
    EXPECT_TRUE(zur::HasFieldLabel(Q("FIKSPESEAPPR4")));
    // Off the form: the name, never an empty text.
    EXPECT_EQ(zur::FieldLabel(Q("FIKAMMONTARE27")), Q("FIKAMMONTARE27"));
    EXPECT_FALSE(zur::HasFieldLabel(Q("FIKAMMONTARE27")));
  }
  // The scope puts the previous state back.
  EXPECT_EQ(zur::CurrentFieldLabeller(), nullptr);
}

// A value a field refuses is reported with the form's name of the field and
// what to write, never the dataset name or its type; fields the form does
// not show keep the old message.
TEST(FormLabels, RefusedValuesNameTheFormsFieldAndWhatToWrite) {
  zur::TFieldLabellerScope scope(MakeFieldLabeller(TZurFormDescription::Load(kInstalled)));
  TClientDataSet ds;
  ds.AddFieldDef(Q("FIKSPESEAPPR4"), TFieldType::Amount, 2);
  ds.AddFieldDef(Q("IIRAPMESESL"), TFieldType::Integer);
  ds.AddFieldDef(Q("INTERNO"), TFieldType::Integer);
  ds.CreateDataSet();
  ds.Append();
  const auto refused = [&](const char* field, const char* value) {
    try {
      ds.FieldByName(Q(field)).SetAsString(Q(value));
    } catch (const EZurError& e) {
      return e.message();
    }
    return QString();
  };
  const QString amount = refused("FIKSPESEAPPR4", "12x");
  EXPECT_TRUE(
      amount.startsWith(Q("Quadro IK, IK4 col. 2 Apprendisti e disabili: il valore \"12x\" non è valido: "
                          "scrivere un importo in euro")))
      << amount.toStdString();
  const QString month = refused("IIRAPMESESL", "x");
  EXPECT_TRUE(month.startsWith(Q("Frontespizio, "))) << month.toStdString();
  EXPECT_TRUE(month.contains(Q("scrivere un numero intero"))) << month.toStdString();
  for (const QString& m : {amount, month}) {
    EXPECT_FALSE(m.contains(Q("FIKSPESEAPPR4")) || m.contains(Q("IIRAPMESESL"))) << m.toStdString();
    EXPECT_FALSE(m.contains(Q("(intero)")) || m.contains(Q("(importo)"))) << m.toStdString();
  }
  EXPECT_TRUE(refused("INTERNO", "x").contains(Q("INTERNO"))) << refused("INTERNO", "x").toStdString();
}

} // namespace
