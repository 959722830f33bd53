#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Corvala");
    QLabel label("Corvala");
    label.show();
    return app.exec();
}
