// The yardstick for the window program's start-up: plain Qt showing a window
// with the same controls at the same places, and nothing else.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("GUI Tonvelk for Sony Clie"));
    window.setGeometry(315, 233, 389, 131);
    (new QLabel(QStringLiteral("File Name:"), &window))->setGeometry(9, 12, 50, 13);
    (new QLabel(QStringLiteral("GUITonvelk v1.0"), &window))->setGeometry(8, 72, 110, 13);
    (new QLabel(QStringLiteral("© 2026 Fjordlight Software  fjordlight.example.org"), &window))
        ->setGeometry(8, 88, 267, 13);
    (new QLineEdit(&window))->setGeometry(72, 8, 225, 21);
    (new QPushButton(QStringLiteral("Browse"), &window))->setGeometry(304, 8, 75, 25);
    (new QPushButton(QStringLiteral("Convert"), &window))->setGeometry(304, 72, 75, 25);
    (new QPushButton(QStringLiteral("About"), &window))->setGeometry(304, 40, 75, 25);
    window.show();
    return application.exec();
}
