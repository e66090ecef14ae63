#pragma once

#include "runtime/Types.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace kit {

class FormWindow;

// The skin window: a child covering its whole form that draws the face (skin picture or the built-in
// skin, icon, title text, title-bar buttons). Dragging the title area moves the form; the close button
// destroys it and the minimise button minimises it. Pixels of exactly the form's colour key (layered
// attributes in the window registry) are drawn transparent.
class WindowEx : public QWidget
{
    Q_OBJECT

  public:
    enum TitleButton : int {
        kMinimiseButton = 1,
        kMaximiseButton = 2,
        kCloseButton = 4,
    };

    static constexpr int kTitleHeight = 30;
    static constexpr int kButtonSize = 30;

    // titleButtons: an OR of TitleButton values, drawn right to left as close, maximise, minimise.
    WindowEx(FormWindow* form, int titleButtons);

    void SetTitle(const runtime::Text& title);
    runtime::Text Title() const;

    // Bytes of a picture file (ICO, PNG, JPEG, BMP ...); undecodable or empty bytes show no icon.
    void SetIcon(const runtime::ByteBuffer& pictureBytes);

    // Bytes of a picture file stretched over the face; empty (or undecodable) = the built-in skin.
    void SetSkinPicture(const runtime::ByteBuffer& pictureBytes);
    const runtime::ByteBuffer& SkinPicture() const { return m_skinBytes; }
    bool HasSkinPicture() const { return !m_skin.isNull(); }

    // Drops decoded pictures and caches; the face falls back to the built-in look. Harmless when repeated.
    void ReleaseResources();

    // Where a title-bar button sits (empty rect when the design has no such button). For tests.
    QRect TitleButtonRect(TitleButton button) const;

    // The face as painted, key colour already transparent. For tests and screenshots.
    QImage RenderFace() const;
    // The part of the face inside area, as painted. A title change repaints only the title text's strip.
    QImage RenderArea(const QRect& area) const;
    QRect TitleTextRect() const;

    // Frees the skin windows of a form (the kit's release of a window).
    static void ReleaseAllOf(QWidget* form);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int ButtonAt(const QPoint& position) const;
    void RunButton(int button);
    void DrawBuiltInSkin(QPainter& painter) const;
    void DrawTitleButton(QPainter& painter, int button) const;
    // Everything but the title text and the colour key, drawn once and kept until something on it changes.
    const QImage& Face() const;
    void FaceChanged(const QRect& area);

    FormWindow* m_form;
    int m_buttons;
    QString m_title;
    QImage m_icon;
    runtime::ByteBuffer m_skinBytes;
    QImage m_skin;
    int m_pressedButton = 0;
    mutable QImage m_face;
    mutable QColor m_faceBackground; // the form's colour the cached face was drawn on
    bool m_dragging = false;
    QPoint m_dragOffset; // cursor position relative to the form's top-left corner
};

} // namespace kit
