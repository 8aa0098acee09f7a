// shot_check: whether a screenshot shows what it should, for scripts that write pictures.
//
//   shot_check PICTURE [NAME=X,Y,W,H ...]
//
// Fails (exit 1, the reason on standard error) when the picture is one colour, or when a named
// area (a window's own area, as xwininfo gives it) shows fewer than three colours: a window that
// never reached the screen is one flat rectangle there, black or its background. Exit 2 when the
// picture cannot be read or an area is malformed.
#include <QImage>
#include <QSet>
#include <QString>
#include <cstdio>

namespace {

int colours(const QImage& image, const QRect& area, int limit) {
    QSet<QRgb> seen;
    QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            seen.insert(image.pixel(x, y) & 0xFFFFFF);
            if (seen.size() >= limit) return int(seen.size());
        }
    return int(seen.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: shot_check PICTURE [NAME=X,Y,W,H ...]\n");
        return 2;
    }
    QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "shot_check: %s cannot be read\n", argv[1]);
        return 2;
    }
    if (colours(image, image.rect(), 2) < 2) {
        std::fprintf(stderr, "shot_check: %s is one colour\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        QString arg = QString::fromLocal8Bit(argv[i]);
        int eq = arg.lastIndexOf('=');
        QStringList v = arg.mid(eq + 1).split(',');
        bool ok = eq > 0 && v.size() == 4;
        int n[4] = {};
        for (int k = 0; ok && k < 4; ++k) n[k] = v[k].toInt(&ok);
        if (!ok || n[2] <= 0 || n[3] <= 0) {
            std::fprintf(stderr, "shot_check: %s is not NAME=X,Y,W,H\n", argv[i]);
            return 2;
        }
        QRect area(n[0], n[1], n[2], n[3]);
        if (!image.rect().intersects(area) || colours(image, area, 3) < 3) {
            std::fprintf(stderr, "shot_check: %s: the area of %s (%d,%d %dx%d) is blank\n", argv[1],
                         arg.left(eq).toLocal8Bit().constData(), n[0], n[1], n[2], n[3]);
            return 1;
        }
    }
    return 0;
}
