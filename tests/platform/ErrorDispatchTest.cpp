// An error escaping an event handler: caught where the application object
// dispatches the event, shown in the error box, and the program goes on.
#include "MessageBoxCatcher.h"
#include "TestMain.h"

#include <QPushButton>

#include <stdexcept>

class ErrorDispatchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void errorEscapingAHandlerIsShownAndTheProgramGoesOn_data();
    void errorEscapingAHandlerIsShownAndTheProgramGoesOn();
};

void ErrorDispatchTest::errorEscapingAHandlerIsShownAndTheProgramGoesOn_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("shown");
    QTest::newRow("gets a full stop") << "Out of resources"
                                      << "Out of resources.";
    QTest::newRow("ends in a full stop") << "Out of resources."
                                         << "Out of resources.";
    QTest::newRow("ends in a bracket") << "Failed (3)"
                                       << "Failed (3)";
}

void ErrorDispatchTest::errorEscapingAHandlerIsShownAndTheProgramGoesOn()
{
    QFETCH(QString, what);
    QFETCH(QString, shown);
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Throw"), &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, &window, [&] {
        ++clicks;
        throw std::runtime_error(what.toStdString());
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    MessageBoxCatcher catcher;
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(catcher.shown.size(), 1);
    QCOMPARE(catcher.shown.at(0).text, shown);
    QCOMPARE(catcher.shown.at(0).icon, QMessageBox::Critical);

    // The program goes on: the same handler runs again and fails again.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
    QCOMPARE(catcher.shown.size(), 2);
}

TONVELK_TEST_MAIN(ErrorDispatchTest)
#include "ErrorDispatchTest.moc"
