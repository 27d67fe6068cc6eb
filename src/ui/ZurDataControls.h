#pragma once

#include "dataset/ClientDataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <vector>

class QToolButton;
class TZurDataControl;

// The data source of a frame or dialog ("dsMain"): the one place that says
// which dataset its controls show. Attaching another dataset rebinds every
// control at once; observers hear of data and state changes (the regional
// rows' counter).
class TZurDataSource : public TDataLink {
public:
  TZurDataSource() = default;
  ~TZurDataSource() override;

  void Attach(TClientDataSet* dataSet);
  void Register(TZurDataControl* control);
  void Unregister(TZurDataControl* control);
  const std::vector<TZurDataControl*>& Controls() const { return m_controls; }

  std::function<void()> OnDataChange; // rows, scroll or values changed
  std::function<void()> OnStateChange;
  // One field of the current record changed (typed, imported, chosen from a
  // table, set by a rule), before OnDataChange.
  std::function<void(TField& field)> OnFieldChange;

protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled() override;
  void EditingChanged() override;
  void RecordChanged(TField* field) override;

private:
  std::vector<TZurDataControl*> m_controls;
};

// What every data-aware control shares: its field, its data source and its
// tag (the code table of a lookup). The control shows the current record's
// value, puts the dataset into edit mode on the first change and writes
// through the field, so every rule of the declaration module runs. A value
// the field refuses is reported and the control keeps the text typed.
class TZurDataControl : public TDataLink {
public:
  explicit TZurDataControl(QWidget* widget, QString fieldName);
  ~TZurDataControl() override;

  QWidget* Widget() const { return m_widget; }
  const QString& FieldName() const { return m_fieldName; }
  TZurDataSource* DataSource() const { return m_source; }
  void SetDataSource(TZurDataSource* source);
  // The bound field; nullptr while unbound, closed or without that field.
  TField* Field() const;
  int Tag = 0;

  // Shows the current value again.
  void Refresh();
  // Shows a text without a field (the other records of a control grid).
  virtual void ShowDetached(const QString& text) = 0;
  // Writes what the control shows into the field; false when refused (the
  // message has been shown).
  bool Commit();

protected:
  virtual void Show(const TField* field) = 0;
  // The control's value for the field; nullptr leaves the field unchanged.
  virtual bool Store(TField& field) = 0;
  // Enters edit mode when browsing; false when the dataset cannot edit.
  bool BeginEdit();
  void ActiveChanged() override { Refresh(); }
  void DataSetChanged() override { Refresh(); }
  void DataSetScrolled() override { Refresh(); }
  void RecordChanged(TField* field) override;

  bool m_showing = false;

private:
  QWidget* m_widget;
  QString m_fieldName;
  TZurDataSource* m_source = nullptr;
};

// Free text: written on every accepted keystroke so that no typed value
// waits on the control when the dataset posts. A box of a number field takes
// only what the field can hold (digits, one leading minus, the points of
// thousands, which are dropped, and the decimal comma where the field has
// decimals); a year box four digits, a month box 1 to 12.
class TZurDBEdit : public QLineEdit, public TZurDataControl {
public:
  TZurDBEdit(const QString& fieldName, QWidget* parent = nullptr);
  void ShowDetached(const QString& text) override;
  bool UpperCase = false;

  enum class TTyping { Text, Number, Year, Month };
  // Text: decided by the bound field's type (numbers for numeric fields).
  TTyping Typing = TTyping::Text;
  // The file and the print carry whole units: leaving the box rounds the
  // amount and shows it so.
  bool WholeUnits = false;
  // The typing rule in force once bound.
  TTyping EffectiveTyping() const;

protected:
  void Show(const TField* field) override;
  bool Store(TField& field) override;

private:
  void Left();
  void InstallNumberValidator(const TField* field);
};

// A code with a button that opens its code table. The decoration gives the
// button the standard lookup unless OnButtonClick is already set, and F8
// presses the button.
class TZurDBLookupEdit : public TZurDBEdit {
public:
  TZurDBLookupEdit(const QString& fieldName, QWidget* parent = nullptr);
  std::function<void()> OnButtonClick;
  void Click();
  QAction* Button() const { return m_button; }

private:
  QAction* m_button;
};

// A date typed as the clerk writes it ("30042025", "30/04/2025",
// "30.04.2025", "3/4/2025"), with a calendar button. A complete date is
// written as it is typed, an emptied box empties the field; leaving the box
// shows the date as dd/mm/yyyy, or refuses an impossible one with a message
// naming the form's row and caption, keeping what was typed. Amount fields that
// hold a day number (days since 30/12/1899, as the state-aid dates are kept)
// are shown as dates too.
class TZurDBDateEdit : public QLineEdit, public TZurDataControl {
public:
  TZurDBDateEdit(const QString& fieldName, QWidget* parent = nullptr);
  void ShowDetached(const QString& text) override;

  // The date shown; invalid when the box is empty or holds no date.
  QDate date() const;
  // Shows the date and writes it into the field (an invalid one empties both).
  void setDate(const QDate& date);
  // Opens the calendar on the date shown or, when there is none, on the tax
  // period's year.
  void OpenCalendar();
  // The calendar while it is open (tests), else nullptr.
  QWidget* Calendar() const { return m_calendar; }
  QAction* Button() const { return m_button; }

protected:
  void Show(const TField* field) override;
  bool Store(TField& field) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void Typed(const QString& text);
  void Left();

  QAction* m_button;
  QWidget* m_calendar = nullptr;
};

// A flag: ValueChecked when ticked, ValueUnchecked when not.
class TZurDBCheckBox : public QCheckBox, public TZurDataControl {
public:
  TZurDBCheckBox(const QString& fieldName, const QString& caption, QWidget* parent = nullptr);
  void ShowDetached(const QString& text) override;
  QString ValueChecked = QStringLiteral("1");
  QString ValueUnchecked = QStringLiteral("0");

protected:
  void Show(const TField* field) override;
  bool Store(TField& field) override;
};

// A fixed list of values; the list is the only way to set the field.
class TZurDBComboBox : public QComboBox, public TZurDataControl {
public:
  TZurDBComboBox(const QString& fieldName, const QStringList& values, QWidget* parent = nullptr);
  void ShowDetached(const QString& text) override;

protected:
  void Show(const TField* field) override;
  bool Store(TField& field) override;
};

// Shows a field, never edits it.
class TZurDBText : public QLabel, public TZurDataControl {
public:
  TZurDBText(const QString& fieldName, QWidget* parent = nullptr);
  void ShowDetached(const QString& text) override;

protected:
  void Show(const TField* field) override;
  bool Store(TField&) override { return true; }
};

// The data control a widget is, or nullptr.
TZurDataControl* AsDataControl(QObject* object);
