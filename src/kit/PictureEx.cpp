/*
 * Shows a picture decoded from file bytes and reports left clicks that end inside it. SetPicture
 * keeps the raw bytes for Picture() and decodes them once into m_image. paintEvent draws that
 * image and does nothing while it is null.
 */
#include "kit/PictureEx.h"

#include <QMouseEvent>
#include <QPainter>

namespace kit {

PictureEx::PictureEx(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void PictureEx::SetPicture(const runtime::ByteBuffer& pictureBytes)
{
    m_bytes = pictureBytes;
    // Cleared first so empty or undecodable bytes leave no earlier picture on screen.
    m_image = QImage();
    if (!pictureBytes.empty())
        m_image.loadFromData(pictureBytes.data(), static_cast<int>(pictureBytes.size()));
    update();
}

void PictureEx::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Example: a 400x200 image in a 200x200 box does not fit, so it is scaled to 200x100 and drawn
    // at (0, 50); a 100x50 image fits and is drawn at its own size at (50, 75).
    const QSize shown = m_image.size().boundedTo(size()) == m_image.size()
                            ? m_image.size()
                            : m_image.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.drawImage(target, m_image);
}

void PictureEx::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes the release come here.
    event->accept();
}

void PictureEx::mouseReleaseEvent(QMouseEvent* event)
{
    // The accepted press sends the release here even after the pointer has left, so a release
    // outside the box is ignored.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit leftReleased();
}

} // namespace kit
