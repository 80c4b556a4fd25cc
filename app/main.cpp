#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Until the component system is connected the program shows an empty window.
    QWidget window;
    window.setWindowTitle("Tessaly");
    window.resize(640, 120);
    window.show();
    return app.exec();
}
