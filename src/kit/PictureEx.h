#pragma once

#include "runtime/Types.h"

#include <QImage>
#include <QWidget>

namespace kit {

// Skinned picture box: draws a picture centred (shrunk to fit when larger). leftReleased() is raised when
// the left mouse button is released over the picture box.
class PictureEx : public QWidget
{
    Q_OBJECT

  public:
    explicit PictureEx(QWidget* parent = nullptr);

    // Bytes of a picture file; empty or undecodable bytes show nothing.
    void SetPicture(const runtime::ByteBuffer& pictureBytes);
    const runtime::ByteBuffer& Picture() const { return m_bytes; }
    bool HasPicture() const { return !m_image.isNull(); }

  signals:
    void leftReleased();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    runtime::ByteBuffer m_bytes;
    QImage m_image;
};

} // namespace kit
