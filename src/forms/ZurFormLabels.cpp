/*
 * Turns the form description into the names messages use for fields: a page, then row code and
 * column, then a caption. TFormLabeller works every label out once, keyed by the upper-cased field
 * name. FieldLabelIn walks the pages afresh on each call. Both keep the first field met in form
 * order.
 */
#include "forms/ZurFormLabels.h"

#include <QHash>

namespace zurform {
namespace {

// Row code "IK4", column 2 and caption "Apprendisti e disabili" give "Quadro IK, IK4 col. 2
// Apprendisti e disabili". With no row code or section code, the captions alone name the field,
// and the field's name is the last resort.
QString LabelOf(const TFormPage& page, const TFormSection& section, const TFormRow& row,
                const TFormField& field) {
  QString where;
  if (!row.code.isEmpty()) {
    where = row.code;
  } else if (row.caption.isEmpty()) {
    where = section.code; // a row without code and caption: the section's code locates it
  }
  const QString caption = field.caption.isEmpty() ? row.caption : field.caption;
  QString label = PageLabel(page) + QStringLiteral(", ");
  if (!where.isEmpty()) {
    label += where;
    if (field.column > 0) label += QStringLiteral(" col. %1").arg(field.column);
    if (!caption.isEmpty()) label += QLatin1Char(' ') + caption;
  } else if (!row.caption.isEmpty() && !field.caption.isEmpty() && row.caption != field.caption) {
    label += row.caption + QStringLiteral(" - ") + field.caption;
  } else {
    label += caption.isEmpty() ? field.name : caption;
  }
  return label;
}

class TFormLabeller final : public zur::TFieldLabeller {
public:
  explicit TFormLabeller(const TZurFormDescription& form) {
    for (const TFormPage& page : form.Pages())
      for (const TFormSection& section : page.sections)
        for (const TFormRow& row : section.rows)
          for (const TFormField& field : row.fields) {
            const QString key = field.name.toUpper();
            // Only the first field with a given name is kept, so the labeller gives the same label
            // as FieldLabelIn's first match.
            if (!m_labels.contains(key)) m_labels.insert(key, LabelOf(page, section, row, field));
          }
  }
  // A name no page shows gets an empty string.
  QString Label(const QString& fieldName) const override { return m_labels.value(fieldName.toUpper()); }

private:
  QHash<QString, QString> m_labels;
};

} // namespace

QString PageLabel(const TFormPage& page) {
  QString name = page.name;
  // "QuadroIRVar" gives "IRVar" after mid(6), then "IR" once "Var" is chopped, so the label reads
  // "Quadro IR". Names without the prefix, such as Frontespizio, pass through unchanged.
  if (!name.startsWith(QLatin1String("Quadro"))) return name;
  QString code = name.mid(6);
  if (code.endsWith(QLatin1String("Var"))) code.chop(3);
  return QStringLiteral("Quadro ") + code;
}

QString FieldLabelIn(const TZurFormDescription& form, const QString& fieldName) {
  for (const TFormPage& page : form.Pages())
    for (const TFormSection& section : page.sections)
      for (const TFormRow& row : section.rows)
        for (const TFormField& field : row.fields)
          if (field.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return LabelOf(page, section, row, field);
  return {};
}

std::shared_ptr<const zur::TFieldLabeller> MakeFieldLabeller(const TZurFormDescription& form) {
  return std::make_shared<TFormLabeller>(form);
}

} // namespace zurform
