// Renders the scalable application icon into the PNG sizes desktops look for, at build time.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Loads one SVG and draws it once per size argument, saving each picture as
// output-dir/NxN/apps/icon-name.png, so size 48 lands in 48x48/apps. Exit status 2 means unusable
// arguments, 1 an unreadable SVG or a failed write; sizes finished before a failure stay on disk.
int main(int argc, char *argv[]) {
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 5) {
        std::fprintf(stderr, "usage: lirn_iconrender icon.svg output-dir icon-name size...\n");
        return 2;
    }
    QSvgRenderer renderer(arguments[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "lirn_iconrender: cannot read %s\n", qPrintable(arguments[1]));
        return 1;
    }
    for (const QString &text : arguments.mid(4)) {
        const int size = text.toInt();
        // Text that is not a number converts to 0 and stops here too.
        if (size <= 0)
            return 2;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(arguments[2]).arg(size);
        if (!QDir().mkpath(folder) || !image.save(folder + u'/' + arguments[3] + QStringLiteral(".png"))) {
            std::fprintf(stderr, "lirn_iconrender: cannot write into %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
