/*
 * Draws a form's face and runs its title bar. Face() paints the skin or built-in look, the icon
 * and the title buttons into a cached image, which FaceChanged() drops whenever one of them
 * changes. RenderArea() copies the requested part of that cache, adds the title text, then makes
 * colour-key pixels transparent, and paintEvent() puts the result on screen. A press on a button
 * highlights it and the release runs it, while a press elsewhere in the title strip moves the
 * form; a filter on the form keeps this widget the form's size.
 */
#include "kit/WindowEx.h"

#include "kit/Fonts.h"
#include "kit/FormWindow.h"
#include "kit/QtText.h"
#include "kit/WindowRegistry.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace kit {

namespace {

// Right-to-left order of the title buttons; a button left out of the design takes no space.
constexpr int kButtonOrder[] = {WindowEx::kCloseButton, WindowEx::kMaximiseButton, WindowEx::kMinimiseButton};

// Empty or undecodable bytes give a null image, which the callers treat as no picture.
QImage DecodePicture(const runtime::ByteBuffer& bytes)
{
    if (bytes.empty())
        return {};
    QImage image;
    if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size())))
        return {};
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Layered windows make every pixel of exactly the key colour (0x00BBGGRR) fully transparent.
void PunchOutColourKey(QImage& image, std::uint32_t colourKey)
{
    // Example: a key of 0x000000FF becomes qRgb(255, 0, 0), pure red.
    const QRgb key = qRgb(static_cast<int>(colourKey & 0xFF), static_cast<int>((colourKey >> 8) & 0xFF),
                          static_cast<int>((colourKey >> 16) & 0xFF));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Only opaque pixels match; the alpha byte is masked off before the colour is
            // compared.
            if (qAlpha(line[x]) == 255 && (line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF))
                line[x] = 0;
        }
    }
}

} // namespace

WindowEx::WindowEx(FormWindow* form, int titleButtons) : QWidget(form), m_form(form), m_buttons(titleButtons)
{
    // Every pixel is painted here: nothing under the face needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(ControlFont());
    setGeometry(form->rect());
    // Below the form's other children, so the form's controls stay on top of the face.
    lower();
    // The filter follows the form's resizes; see eventFilter().
    form->installEventFilter(this);
}

void WindowEx::SetTitle(const runtime::Text& title)
{
    const QString text = ToQString(title);
    // The title is not part of the cached face, so only its strip needs repainting.
    if (text == m_title)
        return;
    m_title = text;
    update(TitleTextRect());
}

runtime::Text WindowEx::Title() const
{
    return FromQString(m_title);
}

void WindowEx::SetIcon(const runtime::ByteBuffer& pictureBytes)
{
    m_icon = DecodePicture(pictureBytes);
    FaceChanged(rect());
}

void WindowEx::SetSkinPicture(const runtime::ByteBuffer& pictureBytes)
{
    // The raw bytes are kept even when they do not decode, so SkinPicture() returns what was set.
    m_skinBytes = pictureBytes;
    m_skin = DecodePicture(pictureBytes);
    FaceChanged(rect());
}

void WindowEx::ReleaseResources()
{
    // The raw skin bytes stay, so SkinPicture() still returns them.
    m_skin = QImage();
    m_icon = QImage();
    FaceChanged(rect());
}

void WindowEx::FaceChanged(const QRect& area)
{
    // Dropping the cache makes the next Face() redraw everything; the update only limits what is
    // repainted.
    m_face = QImage();
    update(area);
}

void WindowEx::ReleaseAllOf(QWidget* form)
{
    if (!form)
        return;
    for (WindowEx* skin : form->findChildren<WindowEx*>(Qt::FindDirectChildrenOnly))
        skin->ReleaseResources();
}

QRect WindowEx::TitleButtonRect(TitleButton button) const
{
    int right = width();
    // Each present button before the wanted one moves the right edge left by one button. Example:
    // width 300 with close and minimise gives close at x 270 and minimise at x 240.
    for (int candidate : kButtonOrder) {
        if (!(m_buttons & candidate))
            continue;
        const QRect place(right - kButtonSize, 0, kButtonSize, kButtonSize);
        if (candidate == button)
            return place;
        right -= kButtonSize;
    }
    return {};
}

int WindowEx::ButtonAt(const QPoint& position) const
{
    for (int candidate : kButtonOrder) {
        if ((m_buttons & candidate) &&
            TitleButtonRect(static_cast<TitleButton>(candidate)).contains(position))
            return candidate;
    }
    return 0;
}

void WindowEx::RunButton(int button)
{
    switch (button) {
    case kCloseButton:
        m_form->Destroy();
        break;
    case kMinimiseButton:
        m_form->showMinimized();
        break;
    case kMaximiseButton:
        if (m_form->isMaximized())
            m_form->showNormal();
        else
            m_form->showMaximized();
        break;
    default:
        break;
    }
}

void WindowEx::DrawBuiltInSkin(QPainter& painter) const
{
    const QRect all = rect();
    QLinearGradient body(0, kTitleHeight, 0, all.height());
    body.setColorAt(0, QColor(236, 242, 250));
    body.setColorAt(1, QColor(206, 220, 238));
    painter.fillRect(all.adjusted(0, kTitleHeight, 0, 0), body);

    QLinearGradient title(0, 0, 0, kTitleHeight);
    title.setColorAt(0, QColor(70, 120, 190));
    title.setColorAt(1, QColor(40, 84, 150));
    painter.fillRect(QRect(0, 0, all.width(), kTitleHeight), title);

    painter.setPen(QColor(30, 60, 110));
    // The one-pixel trim keeps the border's right and bottom lines inside the widget.
    painter.drawRect(all.adjusted(0, 0, -1, -1));
}

void WindowEx::DrawTitleButton(QPainter& painter, int button) const
{
    const QRect place = TitleButtonRect(static_cast<TitleButton>(button));
    if (place.isEmpty())
        return;
    // A pressed button gets a dark overlay, reddish for close.
    if (m_pressedButton == button)
        painter.fillRect(place, QColor(button == kCloseButton ? 200 : 20, 40, 60, 140));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.6));
    // A 10-pixel inset leaves a 10 by 10 glyph in a 30-pixel button.
    const QRectF glyph = QRectF(place).adjusted(10, 10, -10, -10);
    switch (button) {
    case kCloseButton:
        painter.drawLine(glyph.topLeft(), glyph.bottomRight());
        painter.drawLine(glyph.topRight(), glyph.bottomLeft());
        break;
    case kMaximiseButton:
        painter.drawRect(glyph);
        break;
    case kMinimiseButton:
        painter.drawLine(QPointF(glyph.left(), glyph.center().y()),
                         QPointF(glyph.right(), glyph.center().y()));
        break;
    default:
        break;
    }
    painter.restore();
}

QRect WindowEx::TitleTextRect() const
{
    // The icon is drawn 20 pixels wide from x 6, so the text starts past it at 32.
    const int textLeft = m_icon.isNull() ? 8 : 32;
    int textRight = width();
    for (int candidate : kButtonOrder) {
        if (m_buttons & candidate)
            textRight -= kButtonSize;
    }
    // Example: width 300, an icon and all three buttons give a strip from 32 to 210, 178 wide; a
    // form too narrow gives width 0.
    return QRect(textLeft, 0, std::max(0, textRight - textLeft), kTitleHeight);
}

const QImage& WindowEx::Face() const
{
    // A form without a valid colour of its own falls back to the palette's window colour.
    const QColor background =
        m_form->BackgroundColour().isValid() ? m_form->BackgroundColour() : palette().color(QPalette::Window);
    // The cache is reused only while it exists and its size and background still match.
    if (!m_face.isNull() && m_face.size() == size() && m_faceBackground == background)
        return m_face;
    m_faceBackground = background;
    m_face = QImage(size(), QImage::Format_ARGB32);
    m_face.fill(background);
    QPainter painter(&m_face);
    if (m_skin.isNull())
        DrawBuiltInSkin(painter);
    else
        painter.drawImage(rect(), m_skin);
    if (!m_icon.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(6, 5, 20, 20), m_icon);
    }
    for (int candidate : kButtonOrder)
        DrawTitleButton(painter, candidate);
    return m_face;
}

QImage WindowEx::RenderArea(const QRect& area) const
{
    const QRect part = area.intersected(rect());
    QImage image = Face().copy(part);
    // A part outside the widget copies to a null image, returned as is.
    if (image.isNull())
        return image;
    if (part.intersects(TitleTextRect())) {
        QPainter painter(&image);
        painter.translate(-part.topLeft());
        painter.setFont(font());
        painter.setPen(m_skin.isNull() ? QColor(Qt::white) : QColor(Qt::black));
        painter.drawText(TitleTextRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
    }
    WindowInfo info;
    // The colour key is applied last, so title text in the key colour turns transparent too.
    if (WindowInfoOf(m_form->Handle(), &info) && (info.layered.flags & kLayeredColourKey))
        PunchOutColourKey(image, info.layered.colourKey);
    return image;
}

QImage WindowEx::RenderFace() const
{
    return RenderArea(rect());
}

void WindowEx::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Source mode copies the transparent pixels as they are instead of blending them over what
    // lies beneath.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& area : event->region())
        painter.drawImage(area.topLeft(), RenderArea(area));
}

void WindowEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press on a button only marks it; the button runs on release.
    m_pressedButton = ButtonAt(event->position().toPoint());
    if (m_pressedButton) {
        FaceChanged(TitleButtonRect(static_cast<TitleButton>(m_pressedButton)));
        return;
    }
    if (event->position().y() >= kTitleHeight)
        return;
    QWindow* native = m_form->windowHandle();
    // The window system's own move is preferred; when it is not available the form is dragged by
    // hand in mouseMoveEvent().
    if (native && native->startSystemMove())
        return;
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - m_form->pos();
}

void WindowEx::mouseMoveEvent(QMouseEvent* event)
{
    // The form keeps the cursor at the same offset from its top-left corner as at the press.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        m_form->move(event->globalPosition().toPoint() - m_dragOffset);
}

void WindowEx::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A release that ends a manual drag runs no button.
    if (m_dragging) {
        m_dragging = false;
        return;
    }
    const int pressed = m_pressedButton;
    m_pressedButton = 0;
    if (pressed)
        FaceChanged(TitleButtonRect(static_cast<TitleButton>(pressed)));
    // The button runs only when the release is still over the pressed button, so moving off it
    // cancels the press.
    if (pressed && ButtonAt(event->position().toPoint()) == pressed)
        RunButton(pressed);
}

bool WindowEx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form && event->type() == QEvent::Resize)
        setGeometry(m_form->rect());
    // The event is passed on, so the form still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace kit
