/*
 * Gives one box rule per field in form order. Each rule carries the page's dataset, the row code,
 * the column, a caption, the value check and the resolved formula terms, for the checks and the
 * window.
 */
#include "forms/ZurFormRules.h"

namespace zurform {

std::shared_ptr<const TZurBoxRules> MakeBoxRules(const TZurFormDescription& form) {
  auto rules = std::make_shared<TZurBoxRules>();
  for (const TFormPage& page : form.Pages())
    for (const TFormSection& section : page.sections)
      for (const TFormRow& row : section.rows)
        for (const TFormField& field : row.fields) {
          TZurBox box;
          box.dataSet = page.dataSet;
          box.field = field.name;
          box.row = row.code;
          box.column = field.column;
          // Same caption choice as the labels: the column's caption, else the row's.
          box.caption = field.caption.isEmpty() ? row.caption : field.caption;
          box.format = field.check;
          box.terms = field.terms;
          rules->Add(std::move(box));
        }
  return rules;
}

} // namespace zurform
