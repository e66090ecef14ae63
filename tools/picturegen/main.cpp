// Draws Velmora's own pictures: the program icon (ICO, ten sizes), the countdown window's icon (JPEG 48 x 48)
// and the back button (PNG 23 x 25 with transparency). Everything is painted here; nothing is copied.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// A rounded square in blue with a white clock face whose hands point at ten past ten.
QImage DrawProgramIcon(int size)
{
    // ARGB32 filled transparent keeps everything outside the rounded square at alpha 0, so those
    // pixels get their AND-mask bit set in DibBytes and stay see-through in the ICO.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QLinearGradient back(0, 0, 0, s);
    back.setColorAt(0, QColor(64, 156, 255));
    back.setColorAt(1, QColor(18, 82, 196));
    painter.setPen(Qt::NoPen);
    painter.setBrush(back);
    // The square is inset 3% on each side with corners rounded at 20% of the size; at size 16 that
    // is an inset of 0.48 px, a side of 15.04 px and a corner radius of 3.2 px.
    painter.drawRoundedRect(QRectF(s * 0.03, s * 0.03, s * 0.94, s * 0.94), s * 0.2, s * 0.2);

    // The centre sits a little below the middle (0.53 of the height), which leaves room above the
    // face for the bells.
    const QPointF centre(s / 2, s * 0.53);
    const qreal radius = s * 0.33;
    // Two bells on top of the clock.
    painter.setBrush(QColor(255, 214, 64));
    // The bells are painted before the face, so the white face covers their lower halves.
    painter.drawEllipse(QPointF(s * 0.27, s * 0.22), s * 0.11, s * 0.11);
    painter.drawEllipse(QPointF(s * 0.73, s * 0.22), s * 0.11, s * 0.11);
    painter.setBrush(Qt::white);
    // std::max keeps the yellow ring at least 1 px wide; at size 16, 0.05 × 16 is 0.8, which
    // becomes 1.
    painter.setPen(QPen(QColor(255, 214, 64), std::max(1.0, s * 0.05)));
    painter.drawEllipse(centre, radius, radius);
    // Tick marks are skipped below 32 px; at size 16 the radius is 5.28, so each mark would run
    // from about 4.1 to 4.75 px out, well under a pixel long.
    if (size >= 32) {
        painter.setPen(QPen(QColor(40, 40, 60), std::max(1.0, s * 0.02)));
        for (int mark = 0; mark < 12; ++mark) {
            // The marks are 30° apart, and (sin, -cos) measures clockwise from twelve o'clock
            // because y grows downward in image space.
            const qreal angle = mark * M_PI / 6;
            const QPointF dir(std::sin(angle), -std::cos(angle));
            painter.drawLine(centre + dir * radius * 0.78, centre + dir * radius * 0.9);
        }
    }
    // The first hand is shorter and wider and points up-left towards ten; the second hand, drawn
    // next, is longer and thinner and points up-right towards two.
    QPen hand(QColor(30, 30, 50), std::max(1.2, s * 0.06), Qt::SolidLine, Qt::RoundCap);
    painter.setPen(hand);
    painter.drawLine(centre, centre + QPointF(-radius * 0.45, -radius * 0.3));
    hand.setWidthF(std::max(1.0, s * 0.045));
    painter.setPen(hand);
    painter.drawLine(centre, centre + QPointF(radius * 0.55, -radius * 0.45));
    // The red hub is drawn last so it covers the point where the two hands meet.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 40, 40));
    painter.drawEllipse(centre, s * 0.04, s * 0.04);
    return image;
}

// A left-pointing arrow in a round, half-transparent disc.
QImage DrawBackButton()
{
    QImage image(23, 25, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 110, 220, 200));
    // The disc is 22 px across and centred at (11.5, 12.5), and the arrow tip at y 12.5 lines up
    // with that centre.
    painter.drawEllipse(QRectF(0.5, 1.5, 22, 22));
    QPainterPath arrow;
    arrow.moveTo(5, 12.5);
    arrow.lineTo(12, 6);
    arrow.lineTo(12, 10);
    arrow.lineTo(18, 10);
    arrow.lineTo(18, 15);
    arrow.lineTo(12, 15);
    arrow.lineTo(12, 19);
    arrow.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(arrow);
    return image;
}

// An hourglass on an orange ground.
QImage DrawCountdownIcon()
{
    // RGB32 has no alpha channel, which suits JPEG output; no fill is needed because fillRect
    // paints every pixel.
    QImage image(48, 48, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 48, 48);
    back.setColorAt(0, QColor(255, 170, 60));
    back.setColorAt(1, QColor(230, 100, 20));
    painter.fillRect(image.rect(), back);
    painter.setPen(QPen(QColor(90, 50, 20), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(12, 8, 36, 8);
    painter.drawLine(12, 40, 36, 40);
    QPainterPath glass;
    glass.moveTo(15, 9);
    glass.lineTo(33, 9);
    // The waist runs from x 22.5 to 25.5 at y 24, which gives a 3 px neck.
    glass.lineTo(25.5, 24);
    glass.lineTo(33, 39);
    glass.lineTo(15, 39);
    glass.lineTo(22.5, 24);
    glass.closeSubpath();
    painter.setPen(QPen(Qt::white, 2));
    // The glass fill is only 90/255 opaque, so the orange gradient shows through it.
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.drawPath(glass);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 236, 150));
    QPainterPath sand;
    sand.moveTo(18, 38);
    sand.lineTo(30, 38);
    sand.lineTo(24, 30);
    sand.closeSubpath();
    painter.drawPath(sand);
    // This thin bar is the falling stream; it runs from the waist at y 24 to y 32 and overlaps the
    // top of the sand pile at y 30.
    painter.drawRect(QRectF(23.2, 24, 1.6, 8));
    return image;
}

// Encodes the image as PNG in memory; IcoBytes uses this for entries 256 px or larger.
QByteArray PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 32-bit DIB as an ICO entry stores: header with doubled height, bottom-up BGRA rows, then the AND mask.
QByteArray DibBytes(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // A zeroed 40-byte info header, so compression, resolution and palette fields all stay 0.
    QByteArray bytes(40, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, bytes.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, bytes.data() + at); };
    put32(0, 40);
    put32(4, w);
    // The height is doubled because the entry holds the colour rows followed by the mask rows.
    put32(8, h * 2);
    put16(12, 1);
    put16(14, 32);
    // For example, a 16 × 16 image gives 16 × 16 × 4 = 1024 bytes of colour data.
    put32(20, w * h * 4);
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            bytes.append(static_cast<char>(qBlue(line[x])));
            bytes.append(static_cast<char>(qGreen(line[x])));
            bytes.append(static_cast<char>(qRed(line[x])));
            bytes.append(static_cast<char>(qAlpha(line[x])));
        }
    }
    // Mask rows are padded to a multiple of 4 bytes; a width of 20 gives 4 bytes per row, and a
    // width of 48 gives 8.
    const int maskStride = ((w + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (qAlpha(line[x]) == 0)
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        bytes.append(row);
    }
    return bytes;
}

QByteArray IcoBytes(const std::vector<QImage>& images)
{
    std::vector<QByteArray> payloads;
    for (const QImage& image : images)
        payloads.push_back(image.width() >= 256 ? PngBytes(image) : DibBytes(image));
    // A 6-byte header plus 16 bytes per entry; ten images give 166 bytes, so the first payload
    // starts at offset 166.
    QByteArray out(6 + 16 * static_cast<int>(images.size()), '\0');
    qToLittleEndian<quint16>(1, out.data() + 2);
    qToLittleEndian<quint16>(static_cast<quint16>(images.size()), out.data() + 4);
    quint32 offset = static_cast<quint32>(out.size());
    for (size_t i = 0; i < images.size(); ++i) {
        char* entry = out.data() + 6 + 16 * i;
        // The one-byte size fields cannot hold 256, so 256 is stored as 0.
        entry[0] = static_cast<char>(images[i].width() >= 256 ? 0 : images[i].width());
        entry[1] = static_cast<char>(images[i].height() >= 256 ? 0 : images[i].height());
        qToLittleEndian<quint16>(1, entry + 4);
        qToLittleEndian<quint16>(32, entry + 6);
        qToLittleEndian<quint32>(static_cast<quint32>(payloads[i].size()), entry + 8);
        // Offsets are added up in the same order as the payloads are appended below, so each entry
        // points at its own payload.
        qToLittleEndian<quint32>(offset, entry + 12);
        offset += static_cast<quint32>(payloads[i].size());
    }
    for (const QByteArray& payload : payloads)
        out.append(payload);
    return out;
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Succeeds only if the file opened and every byte was written.
    return file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // The output folder is the first argument, or "resources" relative to the working directory;
    // nothing here creates that folder.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources");
    std::vector<QImage> icons;
    for (int size : {16, 20, 24, 32, 40, 48, 64, 96, 128, 256})
        icons.push_back(DrawProgramIcon(size));
    bool ok = WriteBytes(dir + "/velmora.ico", IcoBytes(icons));
    // The save comes before `&& ok`, so every picture is still attempted after an earlier failure.
    ok = DrawBackButton().save(dir + "/back.png", "PNG") && ok;
    ok = DrawCountdownIcon().save(dir + "/countdown.jpg", "JPEG", 90) && ok;
    if (!ok)
        std::fprintf(stderr, "picturegen: could not write the pictures\n");
    // The exit code is 1 if any of the three files failed.
    return ok ? 0 : 1;
}
