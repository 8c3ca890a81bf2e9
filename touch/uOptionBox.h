#pragma once
// The large group option box: a press on the caption, the mark or the panel
// raises Click at once; it never clears other option boxes (the holder does).
#include "touch/uChoiceBox.h"

class QRadioButton;

class uOptionBox : public uChoiceBox {
  Q_OBJECT
 public:
  explicit uOptionBox(QWidget* parent = nullptr);

  bool value() const;
  void setValue(bool on);

  // Also the round mark's background.
  void setBackColor(uint32_t colour) override;

 signals:
  void Click();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

  QVariant storedValue() const override { return value(); }
  QVariant defaultValue() const override { return false; }
  void restoreValue(const QVariant& v) override { setValue(v.toBool()); }

 private:
  QRadioButton* Option1_;
};
