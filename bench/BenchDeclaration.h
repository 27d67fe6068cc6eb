#pragma once
// The declaration the benchmarks work on: declaration 1000001 of taxpayer 7
// (97123450583) on the catalogue's datasets, made current, and optionally
// every field of every quadro filled, with one row of IK, IR and IS and the
// nine regional rows the form has room for.
#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "declaration/zurMDati.h"

#include <QDate>
#include <QStringList>
#include <functional>

namespace zurbench {

// The text a string field gets: its field and the running number of the
// field in the record.
using TFillText = std::function<QString(const TField& field, int n)>;

// "1" in one-character fields (the boxes), else the running number.
inline QString NumberText(const TField& field, int n) {
  return field.Size() == 1 ? QStringLiteral("1") : QString::number(n);
}

inline void OpenBenchDeclaration(TdmZurDati& dati) {
  dati.CreateFromCatalogue();
  TClientDataSet& f = dati.cdsFrontespizio;
  f.Append();
  f.FieldByName(QStringLiteral("IIRAPID")).SetAsInteger(1000001);
  f.FieldByName(QStringLiteral("IAFIID")).SetAsInteger(7);
  f.FieldByName(QStringLiteral("SIRAPCODFIS")).SetAsString(QStringLiteral("97123450583"));
  f.Post();
  dati.EnterDeclaration(1000001);
}

// A new record of the current declaration.
inline void AppendRow(TdmZurDati& dati, TClientDataSet& ds) {
  ds.Append();
  ds.FieldByName(QStringLiteral("IAFIID")).SetAsInteger(dati.CurrentTaxpayerId());
  if (TField* id = ds.FindField(QStringLiteral("IIRAPID"))) id->SetAsInteger(dati.CurrentDeclarationId());
  ds.Post();
}

// Every field of the current record but its keys: strings by `text`, dates
// from 2 January 2024 on, numbers ten times the running number.
inline void FillAll(TClientDataSet& ds, const TFillText& text = NumberText) {
  static const QStringList keys = {QStringLiteral("IAFIID"), QStringLiteral("IIRAPID"),
                                   QStringLiteral("IFISRIGO"), QStringLiteral("SIRAPCODFIS")};
  ds.Edit();
  int n = 1;
  for (TField* f : ds.Fields()) {
    if (f->Calculated() || keys.contains(f->FieldName())) continue;
    ++n;
    switch (f->DataType()) {
    case TFieldType::String:
      f->SetAsString(text(*f, n));
      break;
    case TFieldType::Date:
      f->SetAsDate(QDate(2024, 1, 1).addDays(n));
      break;
    case TFieldType::Integer:
    case TFieldType::Amount:
      f->SetAsString(QString::number(n * 10));
      break;
    default:
      break;
    }
  }
  ds.Post();
}

inline void FillDeclaration(TdmZurDati& dati, const TFillText& text = NumberText) {
  AppendRow(dati, dati.cdsQuadroIK);
  AppendRow(dati, dati.cdsQuadroIR);
  AppendRow(dati, dati.cdsQuadroIS);
  for (TClientDataSet* ds : {&dati.cdsFrontespizio, &dati.cdsQuadroIK, &dati.cdsQuadroIR, &dati.cdsQuadroIS})
    FillAll(*ds, text);
  for (int i = 0; i < 9; ++i) {
    AppendRow(dati, dati.cdsQuadroIRVar);
    FillAll(dati.cdsQuadroIRVar, text);
  }
}

} // namespace zurbench
