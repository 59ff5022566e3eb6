// The object detail dialog's MIB area: for a row of each kind of value of
// the test module, what the MIB says below the four texts, which keep their
// rendering, the dialog grown for it; for an object no module describes, one
// line beside the buttons and the dialog's own size.
#include <QtTest>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <memory>

#include "GuiFixture.h"
#include "MainWindow.h"
#include "ModalHelpers.h"
#include "TestAgent.h"
#include "detail/DetailDialog.h"
#include "detail/DetailMibArea.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"

using orv::DetailDialog;
using orv::ResultRow;
using orv::test::findByName;
using orv::test::GuiFixture;
using orv::test::ModalDriver;
using orv::test::TestAgent;

namespace {

// The detail dialog's text fields and buttons, by object name.
QPlainTextEdit* memoNamed(const QWidget* dialog, const char* name) {
    return findByName<QPlainTextEdit>(dialog, name);
}
QPushButton* buttonNamed(const QWidget* dialog, const char* name) {
    return findByName<QPushButton>(dialog, name);
}

const QString kGood = QStringLiteral(ORVANE_TEST_DATA "/mibs/good");
// Written without a leading dot, as the start of a walk. The rows that come back carry one, so the
// texts given to rowOf begin with a dot.
const QString kTestMib = QStringLiteral("1.3.6.1.4.1.99999.40");

}  // namespace

// One agent serves the whole run, while each test, and each data row, gets a window of its own.
// The tests fill the result list, by a walk or by hand, and then look at the dialog through
// withDetail.
class TestMibDetail : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void detailArea_data();
    void detailArea();
    void detailAreaForUnknownObject();
    void detailAreaFromBindings();

private:
    // Opens the detail dialog on the list's row `row` and runs `check` on it.
    bool withDetail(int row, const std::function<void(DetailDialog*)>& check);
    // Compares the text exactly, dot included, and gives -1 if no row has it.
    int rowOf(const QString& oid) const;

    GuiFixture gui;
    std::unique_ptr<TestAgent> m_agent;
};

void TestMibDetail::initTestCase() {
    QVERIFY(gui.setUp());
    // A failed start gives a null pointer, and the next line then shows the reason. QtTest skips
    // the test functions when initTestCase fails.
    m_agent = TestAgent::startSnmpsim(QStringLiteral("orvtest"));
    QVERIFY2(m_agent, qPrintable(TestAgent::lastStartError()));
}

// A new window brings an empty list. detailAreaFromBindings depends on that, since it addresses
// its rows as 0, 1 and 2.
void TestMibDetail::init() {
    QVERIFY(gui.openWindow());
}

void TestMibDetail::cleanup() {
    gui.closeWindow();
}

// The row is made current first, because the action opens the dialog for the current row. The
// driver is given its step before the action is triggered, since a modal dialog holds up the
// caller until it closes. A QVERIFY that fails within `check` leaves only that function: the
// failure is recorded, but the result here can still be true.
bool TestMibDetail::withDetail(int row, const std::function<void(DetailDialog*)>& check) {
    gui.list()->setCurrentIndex(gui.results()->index(row, 0));
    ModalDriver driver;
    bool seen = false;
    driver.add([&](QWidget* w) {
        auto* dialog = qobject_cast<DetailDialog*>(w);
        seen = dialog != nullptr;
        if (dialog) {
            check(dialog);
        }
    });
    // The order matters: `seen` is set while the action runs and is read only after it.
    return gui.triggerAction("actDetail") && seen;
}

int TestMibDetail::rowOf(const QString& oid) const {
    for (int i = 0; i < gui.results()->count(); ++i) {
        if (gui.results()->row(i).oid == oid) {
            return i;
        }
    }
    return -1;
}

void TestMibDetail::detailArea_data() {
    // The lines are those that must be present, not the area's full text, and their order is not
    // checked.
    QTest::addColumn<QString>("oid");
    QTest::addColumn<QStringList>("lines");

    // Ends in a dot, so a row adds just column and instance: "3.2" is orvPortStatus of port 2.
    const QString port = QStringLiteral(".1.3.6.1.4.1.99999.40.1.10.1.");
    QTest::newRow("enumeration") << port + "3.2"
                                 << QStringList{"Name: orvPortStatus",
                                                "Module: ORVANE-TEST-MIB",
                                                "Instance: 2",
                                                "Syntax: INTEGER { up(1), down(2), testing(3) }",
                                                "Access: read-only",
                                                "Status: current",
                                                "Value: down(2)",
                                                "Description:",
                                                "Whether the port passes traffic."};
    // The hint 1x: means one octet in hex, then a colon. Six octets give six pairs, and the last
    // colon is dropped.
    QTest::newRow("MAC address") << port + "4.1"
                                 << QStringList{"Syntax: MacAddress: OCTET STRING (SIZE (6))",
                                                "Display hint: 1x:", "Value: 00:1a:2b:3c:4d:5e"};
    QTest::newRow("IPv4 address") << port + "5.2" << QStringList{QStringLiteral("Value: 10.0.0.2")};
    QTest::newRow("IPv6 address") << port + "6.2"
                                  << QStringList{QStringLiteral("Value: fe80:0:0:0:0:0:0:2")};
    // The hint sets no leading zeros, so March is 3, and the field after the seconds holds tenths.
    QTest::newRow("date and time")
        << ".1.3.6.1.4.1.99999.40.1.3.0"
        << QStringList{"Syntax: DateAndTime: OCTET STRING (SIZE (8 | 11))",
                       "Value: 2025-3-10,14:30:45.0,+1:0"};
    // BITS count from the highest bit of the first octet, so bits 0 and 2 together are hex a0.
    QTest::newRow("BITS") << port + "7.1"
                          << QStringList{"Value: autoNegotiation(0) powerOverEthernet(2)"};
    // Bit 1 alone is hex 40, which is also the character @. The value must be read by its syntax
    // and not by how its bytes look.
    QTest::newRow("BITS that look like text")
        << port + "7.2" << QStringList{"Value: fullDuplex(1)"};
    QTest::newRow("units") << port + "8.1" << QStringList{"Units: Mbit/s", "Value: 1000 Mbit/s"};
    // An SNMP integer has no fraction, so the point has to come from what the module says about
    // the object.
    QTest::newRow("decimal places")
        << ".1.3.6.1.4.1.99999.40.1.4.0"
        << QStringList{"Units: degrees Celsius", "Value: 21.5 degrees Celsius"};
    // The value is 2 to the power of 32, one more than 32 bits can hold; cut to 32 bits it would
    // show as 0.
    QTest::newRow("deprecated Counter64")
        << ".1.3.6.1.4.1.99999.40.1.5.0"
        << QStringList{"Syntax: Counter64", "Status: deprecated", "Value: 4294967296"};
    // A description of several lines keeps its line breaks, so each line is looked for on its own.
    QTest::newRow("read-write text") << ".1.3.6.1.4.1.99999.40.1.1.0"
                                     << QStringList{"Access: read-write", "Value: core-switch-1",
                                                    "Description:", "The name given to the device.",
                                                    "Empty until one is given."};
}

void TestMibDetail::detailArea() {
    QFETCH(QString, oid);
    QFETCH(QStringList, lines);
    gui.window()->setMibFolders({kGood});
    const auto walk = gui.runQuery("actWalk", m_agent->address(), m_agent->community(), kTestMib);
    QVERIFY(walk.finished);
    const int row = rowOf(oid);
    QVERIFY(row >= 0);
    // A copy of the row's texts, against which the dialog's four fields are compared.
    const ResultRow shown = gui.results()->row(row);
    QVERIFY(withDetail(row, [&](DetailDialog* d) {
        // The four texts as ever, the MIB's below them, the dialog grown for it.
        QCOMPARE(memoNamed(d, "Memo1")->toPlainText(), shown.oid);
        QCOMPARE(memoNamed(d, "Memo2")->toPlainText(), shown.name);
        QCOMPARE(memoNamed(d, "Memo3")->toPlainText(), shown.type);
        QCOMPARE(memoNamed(d, "Memo4")->toPlainText(), shown.value);
        auto* area = d->findChild<QPlainTextEdit*>(QStringLiteral("memMib"));
        auto* none = d->findChild<QLabel*>(QStringLiteral("lblNoMib"));
        QVERIFY(area && none);
        QVERIFY(area->isVisible());
        QVERIFY(!none->isVisible());
        QVERIFY(area->isReadOnly());
        QCOMPARE(area->accessibleName(), QStringLiteral("MIB"));
        // Whole lines are compared, so "Value: down(2)" does not pass as a part of a longer line.
        const QStringList text = area->toPlainText().split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            QVERIFY2(text.contains(line),
                     qPrintable(line + QStringLiteral(" not in:\n") + area->toPlainText()));
        }
        QCOMPARE(d->size(), QSize(337, 323 + orv::DetailMibArea::kAreaHeight));
        // The four fields keep their places.
        QCOMPARE(memoNamed(d, "Memo4")->geometry(), QRect(8, 216, 321, 65));
        QCOMPARE(buttonNamed(d, "btnClose")->geometry(), QRect(254, 290, 75, 25));
        // The button's last row of pixels is 314, from 290 + 25 - 1, and the area must start below
        // it. In the next check, bottom() is likewise the last row inside, so it has to be less
        // than the height.
        QVERIFY(area->geometry().top() > buttonNamed(d, "btnClose")->geometry().bottom());
        QVERIFY(area->geometry().bottom() < d->height());
    }));
}

void TestMibDetail::detailAreaForUnknownObject() {
    // The walk starts one level higher than in detailArea, since the unknown object lies under
    // .41, beside the test module's .40.
    gui.window()->setMibFolders({kGood});
    const auto walk = gui.runQuery("actWalk", m_agent->address(), m_agent->community(),
                                   QStringLiteral("1.3.6.1.4.1.99999"));
    QVERIFY(walk.finished);
    const int unknown = rowOf(QStringLiteral(".1.3.6.1.4.1.99999.41.9.0"));
    // More than 0 and not merely found: the dialog opens on the row before it.
    QVERIFY(unknown > 0);
    QVERIFY(withDetail(unknown - 1, [&](DetailDialog* d) {
        // Proves that the dialog starts out grown, so the smaller size checked further down is a
        // real change back.
        QCOMPARE(d->size(), QSize(337, 323 + orv::DetailMibArea::kAreaHeight));
        // One step on to an object that no module describes: one line, and
        // the dialog has its own size again.
        buttonNamed(d, "btnNext")->click();
        QCOMPARE(memoNamed(d, "Memo1")->toPlainText(), QStringLiteral(".1.3.6.1.4.1.99999.41.9.0"));
        auto* none = d->findChild<QLabel*>(QStringLiteral("lblNoMib"));
        auto* area = d->findChild<QPlainTextEdit*>(QStringLiteral("memMib"));
        QVERIFY(none->isVisible());
        QVERIFY(!area->isVisible());
        QCOMPARE(none->text(), QStringLiteral("MIB: unknown"));
        QCOMPARE(none->accessibleName(), QStringLiteral("MIB: unknown"));
        // The nearest known node is enterprises, because nothing loaded names 99999.
        QCOMPARE(none->toolTip(), QStringLiteral("No loaded MIB module describes this object "
                                                 "(nearest: SNMPv2-SMI::enterprises)."));
        QCOMPARE(d->size(), QSize(337, 323));
        QVERIFY(none->geometry().right() < buttonNamed(d, "btnPrev")->geometry().left());
        QVERIFY(none->geometry().top() > memoNamed(d, "Memo4")->geometry().bottom());
        // The Tab cycle is the dialog's own again.
        QVERIFY(!area->isVisibleTo(d));
    }));
}

void TestMibDetail::detailAreaFromBindings() {
    // What the texts cut, the rows' bindings keep: a value of 300 bytes (its
    // dump shows 256) and an instance whose OID text is cut at 255
    // characters. A row of texts alone is an object the MIB cannot know.
    gui.window()->setMibFolders({kGood});
    // The eleven numbers that the table's columns share; each binding adds its column and
    // instance.
    const orv::snmp::Oid column{1, 3, 6, 1, 4, 1, 99999, 40, 1, 10, 1};
    orv::snmp::VarBind mac;
    mac.name = column;
    mac.name.insert(mac.name.end(), {4, 1});
    mac.value.type = orv::snmp::kOctetString;
    QStringList pairs;
    // The bytes run from 00 to ff and then on to 2b, as 299 % 256 is 43. Each is also noted as two
    // hex digits for the line expected later.
    for (int i = 0; i < 300; ++i) {
        mac.value.bytes += static_cast<char>(i % 256);
        pairs << QStringLiteral("%1").arg(i % 256, 2, 16, QLatin1Char('0'));
    }
    orv::snmp::VarBind status;
    status.name = column;
    status.name.push_back(3);
    // Sixty numbers of ten digits, each with its dot, come to 660 characters, far beyond the limit
    // for the OID text. 4294967295 is the largest value a single number of an OID can have.
    status.name.insert(status.name.end(), 60, 4294967295u);
    status.value.type = orv::snmp::kInteger;
    status.value.number = 2;
    const QStringList instance(60, QStringLiteral("4294967295"));
    // Appended directly and not fetched from the agent, so that the test controls both the texts
    // and the bindings behind them.
    gui.results()->append(orv::renderBinding(mac, QString()));
    gui.results()->append(orv::renderBinding(status, QString()));
    // The module does describe this OID, but the row has no binding, and the text alone is not
    // looked up.
    gui.results()->append({QStringLiteral(".1.3.6.1.4.1.99999.40.1.1.0"), QString(),
                           QStringLiteral("OCTET STRING"), QStringLiteral("core-switch-1")});
    // The two checks make sure that the texts really are cut: 256 bytes at three characters each,
    // and an OID one character longer than the limit. Otherwise the dialog could pass by reading
    // the texts.
    QCOMPARE(gui.results()->text(0, 3).size(), 256 * 3);
    QCOMPARE(gui.results()->text(1, 0).size(), orv::kMaxOidChars + 1);

    const struct {
        int row;
        QStringList lines;
    } expected[] = {
        {0, {"Name: orvPortMac", "Instance: 1", "Value: " + pairs.join(QLatin1Char(':'))}},
        {1,
         {"Name: orvPortStatus", "Instance: " + instance.join(QLatin1Char('.')), "Value: down(2)"}},
    };
    for (const auto& e : expected) {
        QVERIFY(withDetail(e.row, [&](DetailDialog* d) {
            auto* area = d->findChild<QPlainTextEdit*>(QStringLiteral("memMib"));
            QVERIFY(area);
            // The area shows as soon as the modules have loaded.
            QTRY_VERIFY(area->isVisible());
            // The fields keep showing the shortened texts while the area, in the same dialog,
            // gives the full value and instance.
            QCOMPARE(memoNamed(d, "Memo1")->toPlainText(), gui.results()->text(e.row, 0));
            QCOMPARE(memoNamed(d, "Memo4")->toPlainText(), gui.results()->text(e.row, 3));
            const QStringList text = area->toPlainText().split(QLatin1Char('\n'));
            for (const QString& line : e.lines) {
                QVERIFY2(text.contains(line),
                         qPrintable(line + QStringLiteral(" not in:\n") + area->toPlainText()));
            }
        }));
    }
    QVERIFY(withDetail(2, [&](DetailDialog* d) {
        auto* none = d->findChild<QLabel*>(QStringLiteral("lblNoMib"));
        QVERIFY(none);
        QVERIFY(none->isVisible());
        QCOMPARE(none->text(), QStringLiteral("MIB: unknown"));
        // Without the MIB area, the dialog keeps the same size it has for an object no module
        // knows.
        QCOMPARE(d->size(), QSize(337, 323));
    }));
}

// Widgets need a full QApplication, so this test cannot use the main function without a GUI.
QTEST_MAIN(TestMibDetail)
#include "tst_mibdetail.moc"
