#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

// A picture of the trend page: shows an image (one pixel per pixel) with an
// optional overlay, and hands its mouse events on in its own pixels.
namespace trend {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    void SetImage(const QImage& image);
    const QImage& Image() const { return image_; }
    // Drawn over the image at every paint (selection bands, shapes).
    std::function<void(class QPainter&)> overlay;

signals:
    void MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, QPointF at);
    void MouseMove(Qt::MouseButtons buttons, QPointF at);
    void MouseUp(Qt::MouseButton button, QPointF at);
    void Clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QImage image_;
    bool pressed_ = false;
};

}  // namespace trend
