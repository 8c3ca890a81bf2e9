#pragma once
// The large group check box: a touch on the mark, the caption or the panel
// toggles it and raises Click; setting value from code raises nothing.
#include "touch/uChoiceBox.h"

class QCheckBox;

class uCheckBox : public uChoiceBox {
  Q_OBJECT
 public:
  explicit uCheckBox(QWidget* parent = nullptr);

  // 0 clear, 1 checked, 2 grey.
  int32_t value() const;
  void setValue(int32_t v);

 signals:
  void Click();
  void DblClick();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

  QVariant storedValue() const override { return value(); }
  QVariant defaultValue() const override { return 0; }
  void restoreValue(const QVariant& v) override { setValue(v.toInt()); }

 private:
  void UserControl_Click();
  QCheckBox* Check1_;
  bool afterDoubleClick_ = false;
};
