#pragma once

#include "runtime/Types.h"

#include <QColor>
#include <QWidget>

namespace kit {

// Skinned label: a caption drawn in a text colour at an opacity, on a transparent background. The text is
// left-aligned and vertically centred; it wraps at any character when the label is too narrow (a narrow,
// tall label shows its caption one character a line).
class LabelEx : public QWidget
{
    Q_OBJECT

  public:
    explicit LabelEx(const runtime::Text& caption = {}, QWidget* parent = nullptr);

    void SetCaption(const runtime::Text& caption);
    runtime::Text Caption() const;
    QString CaptionText() const { return m_caption; }

    void SetTextColour(const QColor& colour);
    QColor TextColour() const { return m_colour; }

    // 0 (invisible) to 255 (opaque).
    void SetOpacity(int opacity);
    int Opacity() const { return m_opacity; }

    // Lines the caption takes at the label's width. For tests.
    int LineCount() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString m_caption;
    QColor m_colour = Qt::black;
    int m_opacity = 255;
};

} // namespace kit
