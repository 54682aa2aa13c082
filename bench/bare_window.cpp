// A bare Qt Widgets window with one label: the floor the idle benchmark
// compares the agent with.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Vireo"));
    label.resize(400, 200);
    label.show();
    return app.exec();
}
