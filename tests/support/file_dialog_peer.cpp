// file_dialog_peer DIR: Qt's own file dialog (not a desktop's native one) opened on DIR, titled
// "Open a member", until closed: a program none of our code is in, looking at a folder the way
// programs' open dialogs do (scripts/screenshots shows the mounted groups in it).
#include <QApplication>
#include <QFileDialog>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) return 2;
    QFileDialog dialog(nullptr, "Open a member", QString::fromLocal8Bit(argv[1]));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(760, 460);
    dialog.show();
    return app.exec();
}
