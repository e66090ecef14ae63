/*
 * Draws a caption itself rather than through QLabel, in the kit font and a chosen colour whose
 * alpha comes from SetOpacity, left-aligned, vertically centred and wrapped at word boundaries, or
 * anywhere when a word is too long. Spaces become en spaces both when drawing and when measuring,
 * so LineCount matches what paintEvent shows.
 */
#include "kit/LabelEx.h"

#include "kit/Fonts.h"
#include "kit/QtText.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace kit {

namespace {

QTextOption CaptionOption()
{
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

LabelEx::LabelEx(const runtime::Text& caption, QWidget* parent)
    : QWidget(parent), m_caption(ToQString(caption))
{
    setFont(ControlFont());
    // Mouse events pass through the label to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LabelEx::SetCaption(const runtime::Text& caption)
{
    m_caption = ToQString(caption);
    update();
}

runtime::Text LabelEx::Caption() const
{
    return FromQString(m_caption);
}

void LabelEx::SetTextColour(const QColor& colour)
{
    m_colour = colour;
    update();
}

void LabelEx::SetOpacity(int opacity)
{
    // Out-of-range values are clamped: 300 becomes 255 and -5 becomes 0.
    m_opacity = std::clamp(opacity, 0, 255);
    update();
}

int LabelEx::LineCount() const
{
    QTextLayout layout(WithDesignSpaces(m_caption), font());
    layout.setTextOption(CaptionOption());
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Every line gets the widget's full width; the count says how many lines the caption
        // needs, whether or not they fit in the height.
        line.setLineWidth(width());
        ++lines;
    }
    layout.endLayout();
    return lines;
}

void LabelEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor colour = m_colour;
    // The opacity replaces whatever alpha m_colour carried.
    colour.setAlpha(m_opacity);
    painter.setPen(colour);
    painter.setFont(font());
    painter.drawText(QRectF(rect()), WithDesignSpaces(m_caption), CaptionOption());
}

} // namespace kit
