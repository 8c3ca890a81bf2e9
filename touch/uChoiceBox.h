#pragma once
// What the group check box and option box share: a coloured, outlined panel
// with a word-wrapped caption on the left and the bare mark on the right;
// a touch anywhere on the panel counts.
#include <QVariantMap>
#include <QWidget>
#include <cstdint>

class QLabel;
class uShape;

class uChoiceBox : public QWidget {
  Q_OBJECT
 public:
  // The control's own setting: a disabled page around it does not change it.
  bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
  void setEnabled(bool on);

  uint32_t ForeColor() const { return foreColor_; }
  void setForeColor(uint32_t colour);

  uint32_t BackColor() const { return backColor_; }
  virtual void setBackColor(uint32_t colour);

  QString caption() const;
  void setCaption(const QString& text);

  int32_t Borderstyle() const;
  void setBorderstyle(int32_t style);

  int32_t Shape() const;
  void setShape(int32_t kind);

  // The design-time settings as the holding window stores them; a value equal
  // to its default is left out.
  QVariantMap WriteProperties() const;
  void ReadProperties(const QVariantMap& bag);

  // Seen by tests: the constituents' places in twips.
  QRect markRectTwips() const;
  QRect labelRectTwips() const;
  QWidget* mark() const { return mark_; }
  QLabel* label() const { return label_; }

 protected:
  uChoiceBox(QWidget* parent, const char* module, const QString& defaultCaption, int labelLeft, int labelWidth,
             double fontPoints);
  void setMark(QWidget* mark, int widthTwips, int heightTwips);
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent* e) override;

  virtual QVariant storedValue() const = 0;
  virtual QVariant defaultValue() const = 0;
  virtual void restoreValue(const QVariant& v) = 0;

  void UserControl_Resize();
  void Label1_Change();

  const char* module_;
  QString defaultCaption_;
  uShape* shape_;
  QLabel* label_;
  QString caption_;  // as set; the label shows it fitted to its room
  QWidget* mark_ = nullptr;
  int markW_ = 0, markH_ = 0;
  int labelLeft_, labelWidth_;
  uint32_t foreColor_ = 0;
  uint32_t backColor_;
};
