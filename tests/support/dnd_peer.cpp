// Another program for drag and drop tests: a plain Qt window that shares no code with the shell.
//   dnd_peer --target OUT      a window titled "Drop target" that takes any drop and appends to
//                              OUT, per drop: "drop" and the action, then "format <type>" for each
//                              format offered, then "url <url>" for each URL received, then "end"
//   dnd_peer --source FILE...  a window titled "Drag source" showing one record per file; a drag
//                              that starts anywhere in it carries the files' URLs (copy or move)
// Both print "ready" on standard output once their window is shown.
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

namespace {

class Target : public QLabel {
  public:
    explicit Target(QString out) : QLabel("drop here"), out_(std::move(out)) {
        setAcceptDrops(true);
        setAlignment(Qt::AlignCenter);
    }

  protected:
    void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override {
        QFile f(out_);
        if (!f.open(QIODevice::Append | QIODevice::Text)) return;
        QByteArray text = "drop " + QByteArray::number(int(e->dropAction())) + "\n";
        for (const QString& fmt : e->mimeData()->formats()) text += "format " + fmt.toUtf8() + "\n";
        for (const QUrl& u : e->mimeData()->urls()) text += "url " + u.toString().toUtf8() + "\n";
        text += "end\n";
        f.write(text);
        f.close();
        e->acceptProposedAction();
        setText(QString("%1 URLs dropped").arg(e->mimeData()->urls().size()));
    }

  private:
    QString out_;
};

class Source : public QLabel {
  public:
    explicit Source(QStringList files) : files_(std::move(files)) {
        setText(files_.join("\n"));
        setAlignment(Qt::AlignCenter);
    }

  protected:
    void mousePressEvent(QMouseEvent* e) override { start_ = e->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton)) return;
        if ((e->position().toPoint() - start_).manhattanLength() < QApplication::startDragDistance()) return;
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString& f : files_) urls << QUrl::fromLocalFile(f);
        mime->setUrls(urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }

  private:
    QStringList files_;
    QPoint start_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || (args[0] != "--target" && args[0] != "--source")) {
        std::fprintf(stderr, "usage: dnd_peer --target OUT | --source FILE...\n");
        return 2;
    }
    std::unique_ptr<QWidget> w;
    if (args[0] == "--target") {
        w = std::make_unique<Target>(args[1]);
        w->setWindowTitle("Drop target");
    } else {
        w = std::make_unique<Source>(args.mid(1));
        w->setWindowTitle("Drag source");
    }
    w->resize(240, 160);
    w->show();
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
