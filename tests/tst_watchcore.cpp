// The core of a watch. Without an agent: the arithmetic of the samples
// (rates over the time between answers, counter wraps, agent restarts, the
// 24 hours kept) and the CSV export. Against real agents: snmpsimd's numeric
// variation (values that follow known functions of time), snmpd's own
// counters, the hostile agent's tooBig; an agent that stops and comes back
// restarted; interval changes, pause and resume; a stop while a request is on
// its way; two watches and a walk at once.
//
// The tests of the watches' threads run in a process of their own, this
// program started again with the agents' addresses in its environment (as
// in tst_concurrencycore): in a process that has started agents through
// QProcess, ThreadSanitizer reports no races at all.
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "HostileAgent.h"
#include "SessionRequest.h"
#include "TestAgent.h"
#include "snmp/Library.h"
#include "snmp/Session.h"
#include "watch/WatchCsv.h"
#include "watch/WatchPoller.h"
#include "watch/WatchSeries.h"

using orv::snmp::Oid;
using orv::snmp::Value;
using orv::test::HostileAgent;
using orv::test::TestAgent;
using orv::watch::Comparison;
using orv::watch::Failure;
using orv::watch::PollResult;
using orv::watch::Reading;
using orv::watch::Sample;
using orv::watch::Series;
using orv::watch::WatchData;
using orv::watch::WatchPoller;
using orv::watch::WatchTarget;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(orv::snmp::Oid)
Q_DECLARE_METATYPE(orv::snmp::Value)
Q_DECLARE_METATYPE(std::optional<std::uint32_t>)

namespace {

constexpr qint64 kSecondNs = 1000000000;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

Value number(std::uint8_t type, std::uint64_t n) {
    Value v;
    v.type = type;
    if (type == orv::snmp::kCounter64) {
        v.counter64 = n;
    } else {
        v.unsigned32 = static_cast<std::uint32_t>(n);
    }
    return v;
}
Value counter32(std::uint32_t n) {
    return number(orv::snmp::kCounter32, n);
}
Value counter64(std::uint64_t n) {
    return number(orv::snmp::kCounter64, n);
}
Value gauge(std::uint32_t n) {
    return number(orv::snmp::kGauge32, n);
}
Value integer(std::int32_t n) {
    Value v;
    v.type = orv::snmp::kInteger;
    v.number = n;
    return v;
}
Value text(const char* s) {
    Value v;
    v.type = orv::snmp::kOctetString;
    v.bytes = s;
    return v;
}

Reading answer(const Value& value, qint64 atNs) {
    Reading r;
    r.value = value;
    r.monotonicNs = atNs;
    r.wallMs = 1700000000000 + atNs / 1000000;
    return r;
}
Reading failure(const QString& reason, qint64 atNs) {
    Reading r;
    r.failure = Failure::Request;
    r.code = orv::snmp::kErrTimeout;
    r.reason = reason;
    r.monotonicNs = atNs;
    r.wallMs = 1700000000000 + atNs / 1000000;
    return r;
}

// A value that may be nothing, as a double for the tables: NaN is nothing.
void compareOptional(const std::optional<double>& actual, double expected, const char* what) {
    if (std::isnan(expected)) {
        QVERIFY2(!actual, qPrintable(QStringLiteral("%1: %2 where none was expected")
                                         .arg(QLatin1String(what))
                                         .arg(actual ? *actual : 0)));
    } else {
        QVERIFY2(actual, qPrintable(QStringLiteral("%1: none").arg(QLatin1String(what))));
        QVERIFY2(std::abs(*actual - expected) <= 1e-9 * std::max(1.0, std::abs(expected)),
                 qPrintable(QStringLiteral("%1: %2, expected %3")
                                .arg(QLatin1String(what))
                                .arg(*actual, 0, 'f', 6)
                                .arg(expected, 0, 'f', 6)));
    }
}

bool near(double actual, double expected, double tolerance) {
    return std::abs(actual - expected) <= tolerance;
}

QString describe(const std::optional<double>& v) {
    return v ? QString::number(*v, 'f', 3) : QStringLiteral("none");
}

// The polls of a watch as they arrive, and a WatchData fed with them.
class Collector {
public:
    Collector(WatchPoller& poller) : m_data(poller.target().objects) {
        QObject::connect(&poller, &WatchPoller::polled, &poller, [this](const PollResult& poll) {
            polls.push_back(poll);
            m_data.add(poll);
        });
    }
    bool waitFor(std::size_t count, int timeoutMs) {
        return QTest::qWaitFor([&] { return polls.size() >= count; }, timeoutMs);
    }
    const WatchData& data() const { return m_data; }
    const Series& series(std::size_t i) const { return m_data.series()[i]; }

    std::vector<PollResult> polls;

private:
    WatchData m_data;
};

WatchTarget v2c(const QString& address, const QString& community, std::vector<Oid> objects,
                std::int32_t timeoutMs = 2000, std::int32_t retries = 1) {
    WatchTarget target;
    target.agent = address.toStdString();
    target.options = orv::snmp::SessionOptions::v2c(community.toStdString());
    target.timeoutMs = timeoutMs;
    target.retries = retries;
    target.objects = std::move(objects);
    return target;
}

Oid hostileRow(std::uint32_t n) {
    return Oid{1, 3, 6, 1, 4, 1, 99999, 9, n, 0};
}

// The objects of tests/data/watch.snmprec.
const Oid kIfInOctets1{1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1};
const Oid kWrapping{1, 3, 6, 1, 4, 1, 99999, 5, 1, 0};
const Oid kCounter64{1, 3, 6, 1, 4, 1, 99999, 5, 2, 0};
const Oid kSine{1, 3, 6, 1, 4, 1, 99999, 5, 3, 0};
const Oid kString{1, 3, 6, 1, 4, 1, 99999, 5, 4, 0};
const Oid kMissing{1, 3, 6, 1, 4, 1, 99999, 5, 9, 0};
// The Counter32 of the data wraps when snmpsimd has run this long.
constexpr double kWrapSeconds = 8.0;

// The variable that makes the program the threads' process.
constexpr char kChildVariable[] = "ORVANE_WATCH_AGENTS";

// snmpd's own.
const Oid kSnmpInPkts{1, 3, 6, 1, 2, 1, 11, 1, 0};
const Oid kSnmpInTotalReqVars{1, 3, 6, 1, 2, 1, 11, 13, 0};
const Oid kSysDescr{1, 3, 6, 1, 2, 1, 1, 1, 0};
const Oid kSysName{1, 3, 6, 1, 2, 1, 1, 5, 0};
const Oid kNoSysObject{1, 3, 6, 1, 2, 1, 1, 99, 0};

}  // namespace

class TestWatchCore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // Without an agent.
    void compare_data();
    void compare();
    void seriesAcrossGapsAndWraps();
    void samplesKeepValues_data();
    void samplesKeepValues();
    void trim_data();
    void trim();
    void interfaceOctets_data();
    void interfaceOctets();
    void intervalRange();
    void csvExport();
    void openFailure();

    // Against agents.
    void numericVariation();
    void snmpdCounters();
    void stopDropsQueuedResult();
    void agentStopsAndRestarts();
    void threadsInProcessOfTheirOwn();
};

// The tests of the process of their own: snmpd (community "public") and the
// hostile agent, started by TestWatchCore, at the addresses in kChildVariable.
class TestWatchThreads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void tooBigSplits();
    void intervalAndPause();
    void stopWhileRequestOnItsWay();
    void watchesBesideWalk();

private:
    QString m_snmpd;
    QString m_hostile;
};

void TestWatchCore::initTestCase() {
    orv::snmp::setUp();
    qRegisterMetaType<PollResult>();
}

void TestWatchCore::cleanup() {
    // No thread of a watch of one test runs on into the next.
    QVERIFY(WatchPoller::waitForStoppedThreads(20s));
}

void TestWatchCore::compare_data() {
    QTest::addColumn<Value>("before");
    QTest::addColumn<Value>("after");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<std::optional<std::uint32_t>>("upBefore");
    QTest::addColumn<std::optional<std::uint32_t>>("upAfter");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("change");
    QTest::addColumn<bool>("wrapped");
    QTest::addColumn<bool>("restarted");
    QTest::addColumn<bool>("reset");

    using Up = std::optional<std::uint32_t>;
    const Up none;
    QTest::newRow("Counter32 up") << counter32(1000) << counter32(6000) << 5.0 << Up(100) << Up(600)
                                  << 1000.0 << 5000.0 << false << false << false;
    QTest::newRow("rate over the time between the answers")
        << counter32(1000) << counter32(4000) << 2.5 << none << none << 1200.0 << 3000.0 << false
        << false << false;
    QTest::newRow("Counter32 unchanged") << counter32(7) << counter32(7) << 1.0 << none << none
                                         << 0.0 << 0.0 << false << false << false;
    QTest::newRow("Counter32 past 2^32")
        << counter32(4294966296u) << counter32(704) << 2.0 << Up(100) << Up(300) << 852.0 << 1704.0
        << true << false << false;
    QTest::newRow("Counter32 to exactly 2^32")
        << counter32(4294967295u) << counter32(0) << 1.0 << none << none << 1.0 << 1.0 << true
        << false << false;
    QTest::newRow("Counter32 lower, sysUpTime unknown: a wrap")
        << counter32(5000) << counter32(100) << 1.0 << none << none << 4294962396.0 << 4294962396.0
        << true << false << false;
    QTest::newRow("Counter32 lower, sysUpTime back: restart")
        << counter32(5000) << counter32(100) << 1.0 << Up(90000) << Up(150) << kNone << kNone
        << false << true << false;
    QTest::newRow("Counter32 higher, sysUpTime back: restart")
        << counter32(5000) << counter32(90000) << 1.0 << Up(90000) << Up(150) << kNone << kNone
        << false << true << false;
    QTest::newRow("Counter32 lower, sysUpTime on: a wrap")
        << counter32(5000) << counter32(100) << 1.0 << Up(90000) << Up(90100) << 4294962396.0
        << 4294962396.0 << true << false << false;
    QTest::newRow("Counter64 up") << counter64(10000000000ull) << counter64(10004000000ull) << 4.0
                                  << none << none << 1000000.0 << 4000000.0 << false << false
                                  << false;
    QTest::newRow("Counter64 past 2^64")
        << counter64(18446744073709551116ull) << counter64(500) << 2.0 << none << none << 500.0
        << 1000.0 << true << false << false;
    QTest::newRow("Counter64 lower, sysUpTime back: restart")
        << counter64(18446744073709551116ull) << counter64(500) << 2.0 << Up(5000) << Up(10)
        << kNone << kNone << false << true << false;
    QTest::newRow("Counter64 lower by less than 2^63: a wrap")
        << counter64(9223372036854775808ull + 100) << counter64(99) << 1.0 << none << none
        << 9223372036854775807.0 << 9223372036854775807.0 << true << false << false;
    // A far step back is no wrap of a 64-bit counter (that would take years)
    // but a counter cleared, or an agent restart that sysUpTime did not show.
    QTest::newRow("Counter64 reset") << counter64(10004000000ull) << counter64(20) << 5.0 << none
                                     << none << kNone << kNone << false << false << true;
    QTest::newRow("Counter64 reset to 0, sysUpTime on")
        << counter64(9223372036854775807ull) << counter64(0) << 5.0 << Up(100) << Up(600) << kNone
        << kNone << false << false << true;
    QTest::newRow("no time between the answers: change, no rate")
        << counter32(10) << counter32(20) << 0.0 << none << none << kNone << 10.0 << false << false
        << false;
    QTest::newRow("Gauge32 down") << gauge(700) << gauge(400) << 1.0 << none << none << kNone
                                  << -300.0 << false << false << false;
    QTest::newRow("Gauge32 across a restart keeps its change")
        << gauge(700) << gauge(400) << 1.0 << Up(5000) << Up(10) << kNone << -300.0 << false << true
        << false;
    QTest::newRow("INTEGER") << integer(-5) << integer(20) << 1.0 << none << none << kNone << 25.0
                             << false << false << false;
    QTest::newRow("TimeTicks") << number(orv::snmp::kTimeTicks, 100)
                               << number(orv::snmp::kTimeTicks, 350) << 2.5 << none << none << kNone
                               << 250.0 << false << false << false;
    QTest::newRow("type changed") << counter32(10) << counter64(20) << 1.0 << none << none << kNone
                                  << kNone << false << false << false;
    QTest::newRow("not a number") << text("a") << text("b") << 1.0 << none << none << kNone << kNone
                                  << false << false << false;
}

void TestWatchCore::compare() {
    QFETCH(Value, before);
    QFETCH(Value, after);
    QFETCH(double, seconds);
    QFETCH(std::optional<std::uint32_t>, upBefore);
    QFETCH(std::optional<std::uint32_t>, upAfter);
    QFETCH(double, rate);
    QFETCH(double, change);
    QFETCH(bool, wrapped);
    QFETCH(bool, restarted);
    QFETCH(bool, reset);

    const Comparison c = orv::watch::compareAnswers(before, after, seconds, upBefore, upAfter);
    compareOptional(c.rate, rate, "rate");
    compareOptional(c.change, change, "change");
    QCOMPARE(c.wrapped, wrapped);
    QCOMPARE(c.restarted, restarted);
    QCOMPARE(c.reset, reset);
}

// A series through answers, a timeout, a wrap and a restart: the rate of
// each answer is taken from the last answer, over the time between them.
void TestWatchCore::seriesAcrossGapsAndWraps() {
    Series series(Oid{1, 3, 6, 1, 4, 1, 99999, 5, 1, 0});
    QVERIFY(!series.bitsPerSecond());
    QVERIFY(!series.lastAnswer());

    const Sample& first = series.add(answer(counter32(4294960000u), 0), 100);
    QVERIFY(!first.rate);
    QVERIFY(!first.change);
    QVERIFY(first.drawable());

    const Sample& gap = series.add(failure(QStringLiteral("no answer"), 1 * kSecondNs), 200);
    QVERIFY(gap.gap);
    QVERIFY(!gap.drawable());
    QCOMPARE(gap.reason(), QStringLiteral("no answer"));
    QCOMPARE(series.failures(), 1);
    QCOMPARE(series.lastAnswer()->value().unsigned32, 4294960000u);

    // 7296 to the top, 2704 past it: 10000 in 4 s, across the gap.
    const Sample& wrapped = series.add(answer(counter32(2704), 4 * kSecondNs), 500);
    QVERIFY(wrapped.wrapped);
    compareOptional(wrapped.rate, 2500.0, "rate across the wrap");
    compareOptional(wrapped.change, 10000.0, "change across the wrap");

    const Sample& next = series.add(answer(counter32(4704), 5 * kSecondNs), 600);
    QVERIFY(!next.wrapped);
    compareOptional(next.rate, 2000.0, "rate after the wrap");
    QCOMPARE(series.wraps(), 1);

    const Sample& restarted = series.add(answer(counter32(30), 6 * kSecondNs), 20);
    QVERIFY(restarted.restarted);
    QVERIFY(!restarted.rate);
    QVERIFY(!restarted.wrapped);

    const Sample& after = series.add(answer(counter32(530), 7 * kSecondNs), 120);
    compareOptional(after.rate, 500.0, "rate after the restart");

    series.add(failure(QStringLiteral("the last reason"), 8 * kSecondNs), std::nullopt);
    QCOMPARE(series.failures(), 2);
    QCOMPARE(series.lastFailure(), QStringLiteral("the last reason"));
    QCOMPARE(series.wraps(), 1);
    QCOMPARE(series.restarts(), 1);
    QCOMPARE(series.samples().size(), std::size_t(7));
    QCOMPARE(series.lastAnswer()->value().unsigned32, 530u);
}

// A sample keeps a number in itself and shares a text or reason with the
// sample before: what comes back is what went in, for every kind of value.
void TestWatchCore::samplesKeepValues_data() {
    QTest::addColumn<Value>("first");
    QTest::addColumn<Value>("second");
    QTest::newRow("INTEGER below 0") << integer(-2147483647 - 1) << integer(-1);
    QTest::newRow("INTEGER") << integer(2147483647) << integer(0);
    QTest::newRow("Counter32") << counter32(4294967295u) << counter32(0);
    QTest::newRow("Counter64") << counter64(18446744073709551615ull) << counter64(1);
    QTest::newRow("Gauge32") << gauge(7) << gauge(7);
    QTest::newRow("TimeTicks") << number(orv::snmp::kTimeTicks, 4294967295u)
                               << number(orv::snmp::kTimeTicks, 1);
    QTest::newRow("same text") << text("up") << text("up");
    QTest::newRow("other text") << text("up") << text("down");
    QTest::newRow("text, then a number") << text("up") << gauge(3);
}

void TestWatchCore::samplesKeepValues() {
    QFETCH(Value, first);
    QFETCH(Value, second);
    auto same = [](const Value& a, const Value& b) {
        return a.type == b.type && a.number == b.number && a.unsigned32 == b.unsigned32 &&
               a.counter64 == b.counter64 && a.bytes == b.bytes && a.object == b.object;
    };
    Series series(Oid{1, 3, 6, 1, 4, 1, 99999, 5, 1, 0});
    series.add(answer(first, 0), 100);
    series.add(failure(QStringLiteral("no answer"), kSecondNs), std::nullopt);
    series.add(failure(QStringLiteral("no answer"), 2 * kSecondNs), std::nullopt);
    series.add(failure(QStringLiteral("noSuchObject"), 3 * kSecondNs), std::nullopt);
    series.add(answer(first, 4 * kSecondNs), 500);
    series.add(answer(second, 5 * kSecondNs), 600);
    const auto& samples = series.samples();
    QCOMPARE(samples.size(), std::size_t(6));
    QVERIFY(same(samples[0].value(), first));
    QCOMPARE(samples[1].reason(), QStringLiteral("no answer"));
    QCOMPARE(samples[2].reason(), QStringLiteral("no answer"));
    QCOMPARE(samples[3].reason(), QStringLiteral("noSuchObject"));
    QCOMPARE(samples[3].value().type, orv::snmp::kNull);
    QVERIFY(same(samples[4].value(), first));
    QCOMPARE(samples[4].reason(), QString());
    QVERIFY(same(samples[5].value(), second));
    QCOMPARE(samples[5].type(), second.type);
    if (orv::watch::isDrawable(second.type)) {
        QCOMPARE(samples[5].number(), orv::watch::numberOf(second));
    }
}

void TestWatchCore::trim_data() {
    QTest::addColumn<QList<double>>("hours");
    QTest::addColumn<int>("kept");

    QTest::newRow("all within a day") << QList<double>{0, 1, 23.5} << 3;
    QTest::newRow("exactly a day old stays") << QList<double>{0, 24} << 2;
    QTest::newRow("a moment more than a day goes") << QList<double>{0, 24.001} << 1;
    QTest::newRow("a day and more") << QList<double>{0, 6, 12, 23, 24, 25} << 5;
    QTest::newRow("a long pause") << QList<double>{0, 1, 2, 100} << 1;
}

// Polls (one object, alternately answers and gaps) at the given hours: the
// samples of the last 24 hours before the newest stay.
void TestWatchCore::trim() {
    QFETCH(QList<double>, hours);
    QFETCH(int, kept);

    WatchData data({Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1}});
    for (int i = 0; i < hours.size(); ++i) {
        const qint64 at = static_cast<qint64>(hours[i] * 3600) * kSecondNs;
        PollResult poll;
        poll.number = static_cast<quint64>(i + 1);
        poll.readings.push_back(i % 2 ? failure(QStringLiteral("timeout"), at)
                                      : answer(counter32(static_cast<std::uint32_t>(i)), at));
        data.add(poll);
    }
    QCOMPARE(int(data.series()[0].samples().size()), kept);
    QCOMPARE(data.polls(), quint64(hours.size()));
    const qint64 newest = static_cast<qint64>(hours.back() * 3600) * kSecondNs;
    QCOMPARE(data.series()[0].samples().back().monotonicNs, newest);
    QVERIFY(newest - data.series()[0].samples().front().monotonicNs <= 24 * 3600 * kSecondNs);

    // A poll with another number of readings than objects is not taken.
    PollResult wrong;
    wrong.readings.resize(2);
    data.add(wrong);
    QCOMPARE(int(data.series()[0].samples().size()), kept);
}

void TestWatchCore::interfaceOctets_data() {
    QTest::addColumn<Oid>("oid");
    QTest::addColumn<bool>("bits");

    QTest::newRow("ifInOctets.1") << Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1} << true;
    QTest::newRow("ifOutOctets.12") << Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 16, 12} << true;
    QTest::newRow("ifHCInOctets.3") << Oid{1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 6, 3} << true;
    QTest::newRow("ifHCOutOctets.1000") << Oid{1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 10, 1000} << true;
    QTest::newRow("ifInUcastPkts.1") << Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 11, 1} << false;
    QTest::newRow("ifHCInUcastPkts.1") << Oid{1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 7, 1} << false;
    QTest::newRow("the column itself") << Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 10} << false;
    QTest::newRow("two indexes") << Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1, 1} << false;
    QTest::newRow("enterprise") << Oid{1, 3, 6, 1, 4, 1, 99999, 2, 2, 1, 10, 1} << false;
}

void TestWatchCore::interfaceOctets() {
    QFETCH(Oid, oid);
    QFETCH(bool, bits);

    QCOMPARE(orv::watch::isInterfaceOctetCounter(oid), bits);
    Series series(oid);
    QCOMPARE(series.bitsPerSecond(), bits);
    series.add(answer(counter32(0), 0), std::nullopt);
    const Sample& s = series.add(answer(counter32(1000), kSecondNs), std::nullopt);
    compareOptional(series.shownRate(s), bits ? 8000.0 : 1000.0, "shown rate");
}

void TestWatchCore::intervalRange() {
    using orv::watch::clampInterval;
    QCOMPARE(clampInterval(0ms), 1000ms);
    QCOMPARE(clampInterval(999ms), 1000ms);
    QCOMPARE(clampInterval(1000ms), 1000ms);
    QCOMPARE(clampInterval(60000ms), 60000ms);
    QCOMPARE(clampInterval(3600000ms), 3600000ms);
    QCOMPARE(clampInterval(3600001ms), 3600000ms);
    QCOMPARE(clampInterval(-5ms), 1000ms);

    WatchPoller poller(v2c(QStringLiteral("127.0.0.1:9"), QStringLiteral("public"), {kSysName}));
    QCOMPARE(poller.interval(), 5000ms);
    QVERIFY(!poller.running());
    poller.setInterval(100ms);
    QCOMPARE(poller.interval(), 1000ms);
    poller.setInterval(2h);
    QCOMPARE(poller.interval(), 3600000ms);
}

// Two objects, three polls (the last one a timeout): one record per sample
// in time order, rates in the series' unit, gaps with their reason, and a
// value that a spreadsheet would run as a formula written as text.
void TestWatchCore::csvExport() {
    WatchData data({kIfInOctets1, kString});
    const QString formula = QStringLiteral("=1+2");
    auto poll = [&](quint64 n, const Reading& a, const Reading& b) {
        PollResult p;
        p.number = n;
        p.readings = {a, b};
        data.add(p);
    };
    poll(1, answer(counter32(1000), 0), answer(text("=1+2"), 0));
    poll(2, answer(counter32(3000), 2 * kSecondNs), answer(text("=1+2"), 2 * kSecondNs));
    poll(3, failure(QStringLiteral("Timeout, no answer."), 3 * kSecondNs),
         failure(QStringLiteral("Timeout, no answer."), 3 * kSecondNs));

    const QStringList names{QStringLiteral("IF-MIB::ifInOctets.1")};
    const QList<QStringList> rows = orv::watch::csvRows(data, names);
    QCOMPARE(rows.size(), 7);
    QCOMPARE(rows[0], (QStringList{QStringLiteral("Time"), QStringLiteral("Object"),
                                   QStringLiteral("Value"), QStringLiteral("Rate"),
                                   QStringLiteral("Rate unit"), QStringLiteral("Note")}));
    const QStringList objects{names[0], QStringLiteral("1.3.6.1.4.1.99999.5.4.0")};
    const qint64 offsetMs[] = {0, 0, 2000, 2000, 3000, 3000};
    for (int r = 1; r < rows.size(); ++r) {
        QCOMPARE(rows[r].size(), 6);
        QCOMPARE(rows[r][1], objects[(r - 1) % 2]);
        const QDateTime time = QDateTime::fromString(rows[r][0], Qt::ISODateWithMs);
        QVERIFY2(time.isValid(), qPrintable(rows[r][0]));
        QCOMPARE(time.toMSecsSinceEpoch(), 1700000000000 + offsetMs[r - 1]);
    }
    QCOMPARE(rows[1].mid(2),
             (QStringList{QStringLiteral("1000"), QString(), QString(), QString()}));
    QCOMPARE(rows[2].mid(2), (QStringList{formula, QString(), QString(), QString()}));
    // 2000 octets in 2 s: 8000 bits per second.
    QCOMPARE(rows[3].mid(2), (QStringList{QStringLiteral("3000"), QStringLiteral("8000.000"),
                                          QStringLiteral("bit/s"), QString()}));
    QCOMPARE(rows[4].mid(2), (QStringList{formula, QString(), QString(), QString()}));
    QCOMPARE(rows[5].mid(2), (QStringList{QString(), QString(), QString(),
                                          QStringLiteral("gap: Timeout, no answer.")}));
    QCOMPARE(rows[6][5], QStringLiteral("gap: Timeout, no answer."));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("watch.csv"));
    orv::watch::saveCsv(path, data, names);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 8);  // seven records, each ended by CR LF
    QCOMPARE(lines[0], QByteArray("Time,Object,Value,Rate,Rate unit,Note\r"));
    QVERIFY2(lines[2].contains(",'=1+2,"), lines[2].constData());
    QVERIFY2(lines[3].endsWith(",3000,8000.000,bit/s,\r"), lines[3].constData());
    QVERIFY2(lines[5].endsWith(",,,,\"gap: Timeout, no answer.\"\r"), lines[5].constData());
}

// An agent text that cannot be used (refused before any name server is
// asked): every poll is a gap of every object with the reason, and polling
// goes on.
void TestWatchCore::openFailure() {
    WatchPoller poller(
        v2c(QStringLiteral("127.0.0.1:70000"), QStringLiteral("public"), {kSysName, kSysDescr}));
    poller.setInterval(1s);
    Collector collected(poller);
    poller.start();
    QVERIFY(collected.waitFor(2, 10000));
    poller.stop();
    for (const PollResult& poll : collected.polls) {
        QCOMPARE(poll.requests, 0);
        QVERIFY(!poll.upTime);
        for (const Reading& reading : poll.readings) {
            QCOMPARE(reading.failure, Failure::Open);
            QCOMPARE(reading.code, int(orv::snmp::kErrBadAgent));
            QVERIFY2(reading.reason.contains(QLatin1String("127.0.0.1:70000")),
                     qPrintable(reading.reason));
        }
    }
    QCOMPARE(collected.series(1).failures(), int(collected.polls.size()));
    QCOMPARE(collected.series(1).lastFailure(), collected.polls.back().readings[1].reason);
}

// snmpsimd's numeric variation: a counter growing 1000 a second (ifInOctets.1,
// so 8000 bits a second), a Counter32 that passes 2^32 at t = 8 s, a Counter64
// growing 10^6 a second, a gauge following 5000 + 1000 sin(t / 2), a string
// and an object the agent does not have, polled every second until the wrap.
// The tests of the watches' threads in a new process of this program (see
// the top of the file); its output is shown when it fails, ThreadSanitizer's
// reports included.
void TestWatchCore::threadsInProcessOfTheirOwn() {
    auto snmpd = TestAgent::startSnmpd();
    QVERIFY2(snmpd, qPrintable(TestAgent::lastStartError()));
    QCOMPARE(snmpd->community(), QStringLiteral("public"));
    auto hostile = HostileAgent::start();
    QVERIFY2(hostile, qPrintable(HostileAgent::lastStartError()));
    QProcess child;
    QVERIFY2(orv::test::startSelf(child, kChildVariable,
                                  snmpd->address() + QLatin1Char(' ') + hostile->address()),
             qPrintable(child.errorString()));
    QString why;
    QVERIFY2(orv::test::endedCleanly(child, -1, &why), qPrintable(why));
}

void TestWatchThreads::initTestCase() {
    orv::snmp::setUp();
    qRegisterMetaType<PollResult>();
    const QStringList parts = qEnvironmentVariable(kChildVariable).split(QLatin1Char(' '));
    QCOMPARE(parts.size(), 2);
    m_snmpd = parts[0];
    m_hostile = parts[1];
}

void TestWatchThreads::cleanup() {
    QVERIFY(WatchPoller::waitForStoppedThreads(20s));
}

void TestWatchCore::numericVariation() {
    auto agent = TestAgent::startSnmpsim(QStringLiteral("watch"));
    QVERIFY2(agent, qPrintable(TestAgent::lastStartError()));
    const std::vector<Oid> objects{kIfInOctets1, kWrapping, kCounter64, kSine, kString, kMissing};

    std::unique_ptr<WatchPoller> poller;
    std::unique_ptr<Collector> collected;
    // The wrap must come after the first poll: an agent that took long to
    // start is started once more (its values start again from t = 0).
    for (int attempt = 0; attempt < 2; ++attempt) {
        poller = std::make_unique<WatchPoller>(v2c(agent->address(), agent->community(), objects));
        poller->setInterval(1s);
        collected = std::make_unique<Collector>(*poller);
        poller->start();
        QVERIFY(collected->waitFor(1, 10000));
        const auto up = collected->polls.front().upTime;
        QVERIFY(up);
        if (*up < (kWrapSeconds - 2) * 100) {
            break;
        }
        poller.reset();
        QVERIFY2(attempt == 0, "snmpsimd takes too long to start for the wrap to be seen");
        QVERIFY2(agent->restart(), qPrintable(TestAgent::lastStartError()));
    }
    const qint64 startedMs = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(QTest::qWaitFor([&] { return collected->series(1).wraps() > 0; }, 20000));
    // One poll more: the wrap is counted once.
    const std::size_t total = std::max<std::size_t>(collected->polls.size() + 1, 4);
    QVERIFY(collected->waitFor(total, 10000));
    poller.reset();

    const auto& polls = collected->polls;
    for (std::size_t p = 0; p < polls.size(); ++p) {
        QCOMPARE(polls[p].number, quint64(p + 1));
        QCOMPARE(polls[p].requests, 1);  // all objects and sysUpTime.0 in one Get
        QVERIFY(polls[p].upTime);
        QCOMPARE(polls[p].readings.size(), objects.size());
    }

    const Series& octets = collected->series(0);
    const Series& wrapping = collected->series(1);
    const Series& big = collected->series(2);
    const Series& sine = collected->series(3);
    const Series& string = collected->series(4);
    const Series& missing = collected->series(5);
    QVERIFY(octets.bitsPerSecond());
    QCOMPARE(wrapping.wraps(), 1);
    for (std::size_t p = 0; p < polls.size(); ++p) {
        const double t = *polls[p].upTime / 100.0;
        const Sample& o = octets.samples()[p];
        const Sample& w = wrapping.samples()[p];
        const Sample& c = big.samples()[p];
        const Sample& s = sine.samples()[p];
        QVERIFY(!o.gap && !w.gap && !c.gap && !s.gap && !string.samples()[p].gap);
        QVERIFY(!o.restarted && !w.restarted);
        QVERIFY(o.wallMs >= startedMs - 60000 && o.wallMs <= QDateTime::currentMSecsSinceEpoch());
        // The gauge is the function of the agent's time.
        const double expected = 5000 + 1000 * std::sin(t / 2);
        QVERIFY2(near(orv::watch::numberOf(s.value()), expected, 20),
                 qPrintable(QStringLiteral("gauge %1 at t = %2 s, expected %3")
                                .arg(s.value().unsigned32)
                                .arg(t)
                                .arg(expected)));
        if (p == 0) {
            QVERIFY(!o.rate && !w.rate && !c.rate && !s.change);
            continue;
        }
        const Sample& before = sine.samples()[p - 1];
        compareOptional(s.change, double(s.value().unsigned32) - double(before.value().unsigned32),
                        "gauge change");
        QVERIFY(!s.rate);
        // Rates within 10 %: the time between two answers also holds the
        // difference of their delays.
        QVERIFY2(o.rate && near(*o.rate, 1000, 100), qPrintable(describe(o.rate)));
        QVERIFY2(octets.shownRate(o) && near(*octets.shownRate(o), 8000, 800),
                 qPrintable(describe(octets.shownRate(o))));
        QVERIFY2(c.rate && near(*c.rate, 1e6, 1e5), qPrintable(describe(c.rate)));
        // Across the wrap as well as before and after it.
        QVERIFY2(
            w.rate && near(*w.rate, 1000, 100),
            qPrintable(describe(w.rate) + (w.wrapped ? QStringLiteral(" (wrapped)") : QString())));
        QCOMPARE(w.wrapped, w.value().unsigned32 < wrapping.samples()[p - 1].value().unsigned32);
    }
    QCOMPARE(string.samples().back().value().bytes, std::string("not a number"));
    QVERIFY(!string.samples().back().drawable());
    QVERIFY(!string.samples().back().change);
    QCOMPARE(missing.failures(), int(polls.size()));
    QVERIFY2(missing.lastFailure().contains(QLatin1String("noSuch")),
             qPrintable(missing.lastFailure()));
    QVERIFY(!missing.lastAnswer());
    QCOMPARE(polls.back().readings[5].failure, Failure::Exception);
}

// snmpd's own counters: each poll is one packet, with the four objects and
// sysUpTime.0; an SNMPv1 poll asks again without the object the agent
// refused.
// A poll's result that waits in the owner's event queue when the watch is
// stopped is not reported.
void TestWatchCore::stopDropsQueuedResult() {
    auto agent = TestAgent::startSnmpd();
    QVERIFY2(agent, qPrintable(TestAgent::lastStartError()));
    WatchPoller poller(v2c(agent->address(), agent->community(), {kSysName}));
    Collector collected(poller);
    poller.start();
    // The first poll goes out at once; its answer comes within this time,
    // and its result is queued, as no event is handled meanwhile.
    std::this_thread::sleep_for(1500ms);
    poller.stop();
    QTest::qWait(200);
    QCOMPARE(collected.polls.size(), std::size_t(0));
}

void TestWatchCore::snmpdCounters() {
    auto agent = TestAgent::startSnmpd();
    QVERIFY2(agent, qPrintable(TestAgent::lastStartError()));
    const std::vector<Oid> objects{kSnmpInPkts, kSnmpInTotalReqVars, kIfInOctets1, kSysName};
    {
        WatchPoller poller(v2c(agent->address(), agent->community(), objects));
        poller.setInterval(1s);
        Collector collected(poller);
        poller.start();
        QVERIFY(collected.waitFor(3, 15000));
        poller.stop();
        const Series& packets = collected.series(0);
        const Series& vars = collected.series(1);
        const Series& octets = collected.series(2);
        for (std::size_t p = 0; p < 3; ++p) {
            QCOMPARE(collected.polls[p].requests, 1);
            QVERIFY(collected.polls[p].upTime);
            QCOMPARE(packets.samples()[p].value().type, orv::snmp::kCounter32);
            QCOMPARE(collected.series(3).samples()[p].value().bytes, std::string("orvane-snmpd"));
            if (p == 0) {
                continue;
            }
            compareOptional(packets.samples()[p].change, 1.0, "snmpInPkts change");
            const double seconds =
                (packets.samples()[p].monotonicNs - packets.samples()[p - 1].monotonicNs) / 1e9;
            QVERIFY(seconds >= 0.9);
            compareOptional(packets.samples()[p].rate, 1.0 / seconds, "snmpInPkts rate");
            compareOptional(vars.samples()[p].change, 5.0, "snmpInTotalReqVars change");
            const Sample& o = octets.samples()[p];
            QVERIFY2(o.rate && *o.rate >= 0, qPrintable(describe(o.rate)));
            compareOptional(octets.shownRate(o), *o.rate * 8, "bits per second");
        }
        QVERIFY(*collected.polls[2].upTime > *collected.polls[0].upTime);
    }

    WatchTarget v1 = v2c(agent->address(), agent->community(), {kSysName, kNoSysObject, kSysDescr});
    v1.options.version = orv::snmp::Version::V1;
    WatchPoller poller(v1);
    Collector collected(poller);
    poller.start();
    QVERIFY(collected.waitFor(1, 15000));
    const PollResult& poll = collected.polls.front();
    QCOMPARE(poll.requests, 2);
    QVERIFY(poll.upTime);
    QCOMPARE(poll.readings[0].value.bytes, std::string("orvane-snmpd"));
    QCOMPARE(poll.readings[1].failure, Failure::Status);
    QCOMPARE(poll.readings[1].code, 2);
    QVERIFY2(poll.readings[1].reason.contains(QLatin1String("noSuchName")),
             qPrintable(poll.readings[1].reason));
    QCOMPARE(poll.readings[2].value.bytes, std::string("Orvane test agent: snmpd"));
}

// An agent that answers tooBig to a Get of more than two names: the first
// poll halves its requests until they are answered, the later ones start
// with the size that worked.
void TestWatchThreads::tooBigSplits() {
    const std::vector<Oid> objects{hostileRow(1), hostileRow(2), hostileRow(3), hostileRow(4),
                                   hostileRow(5)};
    WatchPoller poller(v2c(m_hostile, QStringLiteral("get-toobig-2"), objects));
    poller.setInterval(1s);
    Collector collected(poller);
    poller.start();
    QVERIFY(collected.waitFor(2, 15000));
    poller.stop();
    // 6 names: tooBig; 3 and 3: tooBig; 2, 1, 2, 1.
    QCOMPARE(collected.polls[0].requests, 7);
    // 2, 2, 2.
    QCOMPARE(collected.polls[1].requests, 3);
    for (const PollResult& poll : collected.polls) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            QVERIFY(poll.readings[i].answered());
            QCOMPARE(poll.readings[i].value.bytes, "row " + std::to_string(i + 1));
        }
        // The hostile agent has no sysUpTime.0.
        QVERIFY(!poll.upTime);
    }

    // A well-behaved agent gets a single Get.
    WatchPoller normal(v2c(m_hostile, QStringLiteral("normal"), objects));
    Collector plain(normal);
    normal.start();
    QVERIFY(plain.waitFor(1, 15000));
    QCOMPARE(plain.polls[0].requests, 1);
}

// The agent stops: polls time out, a gap in the series with its reason, and
// polling goes on. It comes back restarted with its counter small again and
// sysUpTime back to 0: no rate across the restart, and rates again after it.
void TestWatchCore::agentStopsAndRestarts() {
    auto agent = TestAgent::startSnmpsim(QStringLiteral("watch"));
    QVERIFY2(agent, qPrintable(TestAgent::lastStartError()));
    WatchPoller poller(v2c(agent->address(), agent->community(), {kIfInOctets1}, 300, 0));
    poller.setInterval(1s);
    Collector collected(poller);
    poller.start();
    QVERIFY(collected.waitFor(2, 15000));
    const std::uint32_t lastBefore = collected.series(0).lastAnswer()->value().unsigned32;
    QVERIFY(lastBefore > 1000000);

    agent->stop();
    auto failedPolls = [&] {
        return std::count_if(collected.polls.begin(), collected.polls.end(),
                             [](const PollResult& p) { return !p.readings[0].answered(); });
    };
    QVERIFY(QTest::qWaitFor([&] { return failedPolls() >= 2; }, 15000));
    QVERIFY2(agent->restart(QStringLiteral("watch-restarted")),
             qPrintable(TestAgent::lastStartError()));
    const std::size_t back = collected.polls.size();
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::count_if(collected.polls.begin() + static_cast<std::ptrdiff_t>(back),
                                 collected.polls.end(),
                                 [](const PollResult& p) { return p.readings[0].answered(); }) >= 2;
        },
        15000));
    poller.stop();

    const Series& series = collected.series(0);
    const auto& samples = series.samples();
    int gaps = 0;
    QString lastReason;
    for (std::size_t p = 0; p < samples.size(); ++p) {
        const Reading& reading = collected.polls[p].readings[0];
        if (samples[p].gap) {
            ++gaps;
            QCOMPARE(reading.failure, Failure::Request);
            QCOMPARE(reading.code, int(orv::snmp::kErrTimeout));
            QVERIFY(!samples[p].reason().isEmpty());
            lastReason = samples[p].reason();
            QVERIFY(!collected.polls[p].upTime);
        }
        QVERIFY(!samples[p].rate || *samples[p].rate >= 0);
    }
    QCOMPARE(series.failures(), gaps);
    QVERIFY(gaps >= 2);
    QCOMPARE(series.lastFailure(), lastReason);

    // The first answer after the gaps: restarted, counter small, no rate.
    auto firstBack =
        std::find_if(samples.begin() + 2, samples.end(), [](const Sample& s) { return !s.gap; });
    QVERIFY(firstBack != samples.end());
    QVERIFY(firstBack->value().unsigned32 < lastBefore);
    QVERIFY(firstBack->restarted);
    QVERIFY(!firstBack->rate);
    QVERIFY(!firstBack->change);
    QVERIFY(!firstBack->wrapped);
    const Sample& next = *(firstBack + 1);
    QVERIFY(!next.gap && !next.restarted);
    QVERIFY2(next.rate && near(*next.rate, 1000, 100), qPrintable(describe(next.rate)));
    QCOMPARE(series.restarts(), 1);
    QCOMPARE(series.wraps(), 0);
}

// A longer interval takes effect at once (no poll comes), a shorter one
// too (the next poll comes); no polls while paused, one at once on resume.
void TestWatchThreads::intervalAndPause() {
    WatchPoller poller(v2c(m_hostile, QStringLiteral("normal"), {hostileRow(1)}));
    poller.setInterval(1s);
    Collector collected(poller);
    poller.start();
    QVERIFY(poller.running());
    QVERIFY(collected.waitFor(2, 10000));
    const auto& polls = collected.polls;
    QVERIFY(polls[1].readings[0].monotonicNs - polls[0].readings[0].monotonicNs >= 900000000);

    poller.setInterval(1h);
    QTest::qWait(300);  // a poll already on its way
    std::size_t count = polls.size();
    QTest::qWait(2500);
    QCOMPARE(polls.size(), count);

    poller.setInterval(1s);
    QVERIFY(collected.waitFor(count + 1, 5000));

    poller.pause();
    QVERIFY(poller.paused());
    QTest::qWait(300);
    count = polls.size();
    QTest::qWait(2500);
    QCOMPARE(polls.size(), count);

    poller.resume();
    QVERIFY(!poller.paused());
    QVERIFY(collected.waitFor(count + 1, 5000));
    for (const PollResult& poll : polls) {
        QVERIFY(poll.readings[0].answered());
    }

    poller.stop();
    QVERIFY(!poller.running());
    count = polls.size();
    QVERIFY(WatchPoller::waitForStoppedThreads(5s));
    QTest::qWait(1500);
    QCOMPARE(polls.size(), count);
    // Stopped for good.
    poller.start();
    QVERIFY(!poller.running());
}

// A stop while the agent takes its time to answer returns without waiting
// for the answer, and nothing is reported after it; the thread ends by
// itself when the request is over. The same for a watch destroyed.
void TestWatchThreads::stopWhileRequestOnItsWay() {
    const WatchTarget slow =
        v2c(m_hostile, QStringLiteral("delay-4000"), {hostileRow(1)}, 10000, 0);

    for (const bool destroy : {false, true}) {
        auto poller = std::make_unique<WatchPoller>(slow);
        Collector collected(*poller);
        poller->start();
        QTest::qWait(300);  // the first Get is on its way
        QElapsedTimer clock;
        clock.start();
        if (destroy) {
            poller.reset();
        } else {
            poller->stop();
        }
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        // The end of the program waits as long as the request may take.
        QVERIFY(destroy ? WatchPoller::waitForStoppedThreads()
                        : WatchPoller::waitForStoppedThreads(15s));
        QTest::qWait(100);
        QVERIFY(collected.polls.empty());
    }

    // A request that gets no answer at all: its thread ends when its tries
    // have timed out, within the wait of the program's end.
    auto silent = std::make_unique<WatchPoller>(
        v2c(m_hostile, QStringLiteral("delay-4000"), {hostileRow(1)}, 1000, 1));
    silent->start();
    QTest::qWait(300);
    silent.reset();
    QVERIFY(WatchPoller::waitForStoppedThreads());
}

// Two watches, of snmpd and of the hostile agent, while a walk of the whole
// of snmpd runs on a thread of its own: each gets what it gets alone.
void TestWatchThreads::watchesBesideWalk() {
    const QString community = QStringLiteral("public");
    WatchPoller first(v2c(m_snmpd, community, {kSnmpInPkts, kIfInOctets1}));
    WatchPoller second(v2c(m_hostile, QStringLiteral("normal"), {hostileRow(2), hostileRow(5)}));
    first.setInterval(1s);
    second.setInterval(1s);
    Collector one(first);
    Collector two(second);
    first.start();
    second.start();

    std::atomic<bool> walkDone{false};
    int rows = 0;
    std::int32_t endStatus = -1;
    QString walkFailure;
    std::thread walker([&] {
        auto [session, error] =
            orv::snmp::Session::open(m_snmpd.toStdString(), community.toStdString(), 3000, 2);
        if (!session) {
            walkFailure = QString::fromStdString(error.reason);
        } else {
            orv::snmp::VarBindList list{orv::snmp::VarBind{Oid{1}, Value{}}};
            for (;;) {
                std::int32_t status = 0;
                std::int32_t index = 0;
                if (!orv::test::sendRequest(*session, orv::snmp::kGetNextRequest, list, status,
                                            index)) {
                    walkFailure = QString::fromStdString(session->lastReason());
                    break;
                }
                if (status != 0) {
                    endStatus = status;
                    break;
                }
                ++rows;
                list.resize(1);
            }
        }
        walkDone = true;
    });
    const bool finished = QTest::qWaitFor(
        [&] { return walkDone.load() && one.polls.size() >= 3 && two.polls.size() >= 3; }, 60000);
    walker.join();
    QVERIFY(finished);
    first.stop();
    second.stop();

    QVERIFY2(walkFailure.isEmpty(), qPrintable(walkFailure));
    QCOMPARE(endStatus, 2);  // endOfMibView at the end of the tree
    QVERIFY(rows > 100);
    for (const PollResult& poll : one.polls) {
        QVERIFY(poll.upTime);
        for (const Reading& reading : poll.readings) {
            QVERIFY2(reading.answered(), qPrintable(reading.reason));
        }
    }
    for (std::size_t p = 1; p < one.polls.size(); ++p) {
        const Sample& s = one.series(0).samples()[p];
        QVERIFY(s.rate && *s.rate > 0);  // the watch's own packets at least
    }
    for (const PollResult& poll : two.polls) {
        QCOMPARE(poll.readings[0].value.bytes, std::string("row 2"));
        QCOMPARE(poll.readings[1].value.bytes, std::string("row 5"));
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsEmpty(kChildVariable)) {
        TestWatchThreads threads;
        return QTest::qExec(&threads, argc, argv);
    }
    TestWatchCore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_watchcore.moc"
