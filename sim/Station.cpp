/*
 * Runs the virtual station that the scope library attaches to. start creates the shared-memory
 * block, fills in the device identity and default set-up, and names the block in the rendezvous
 * file; only then does it start the pulse thread and a 20 ms timer that copies the library's
 * set-up notes into the transcript. Bytes from the instrument's pseudo-terminal pass through the
 * virtual instrument under mutex_, and the replies go back the same way. Each pulse fills the
 * block only if the library has armed it. The pulse thread hands replies to the object's own
 * thread through queued calls. stop joins the pulse thread before it unmaps the block, and clears
 * stationPid so the library stops listing the device.
 */
#include "Station.h"

#include <QCoreApplication>
#include <QStringList>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace sim {
namespace {

// CLOCK_MONOTONIC is shared by every process, so these times compare directly with the library's
// readyNs, seenNs and lastStopNs.
std::int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// An absolute deadline keeps the pulse cadence free of drift. clock_nanosleep returns its error
// number rather than setting errno, so the loop tests the return value and sleeps again after a
// signal.
void sleepUntil(std::int64_t ns)
{
    timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// A current this far beyond the range makes the instrument protect itself.
constexpr double kProtectionFactor = 3.0;
// The EXT 1 pulse rises with the high-voltage pulse and falls this much later.
constexpr double kExtPulseWidth = 0.001;

}  // namespace

Station::Station(StationOptions options, QObject* parent) : QObject(parent), options_(std::move(options))
{
    // An unknown object name falls back to the named default object.
    if (!MakeTestObject(options_.object, object_)) MakeTestObject("varistor-470", object_);
    pulseHz_ = options_.pulseHz;
}

Station::~Station() { stop(); }

// When a step fails, start returns false with error set and leaves what it already made for stop
// to release; the destructor calls stop.
bool Station::start(QString& error)
{
    startNs_ = nowNs();
    if (!options_.transcriptPath.isEmpty()) {
        transcript_.setFileName(options_.transcriptPath);
        if (!transcript_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            error = "cannot write the transcript " + options_.transcriptPath;
            return false;
        }
    }
    instrumentLink_ = new PtyLink(options_.instrumentPath, this);
    panelLink_ = new PtyLink(options_.panelPath, this);
    if (!instrumentLink_->plug() || !panelLink_->plug()) {
        error = "cannot create the pseudo-terminals";
        return false;
    }
    connect(instrumentLink_, &PtyLink::received, this, &Station::onInstrumentBytes);

    const QString path = rendezvousPath();
    shmName_ = ScopeMemoryName(path.toStdString());
    ::shm_unlink(shmName_.c_str());
    // The unlink above removes an object left by an earlier run under the same name, so the O_EXCL
    // create can succeed. The name is a hash of the rendezvous path, so stations with different
    // paths do not collide.
    sharedFd_ = ::shm_open(shmName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // The library's attach rejects an object smaller than ScopeShared.
    if (sharedFd_ < 0 || ::ftruncate(sharedFd_, sizeof(ScopeShared)) != 0) {
        error = "cannot create the scope memory " + QString::fromStdString(shmName_);
        return false;
    }
    void* p = ::mmap(nullptr, sizeof(ScopeShared), PROT_READ | PROT_WRITE, MAP_SHARED, sharedFd_, 0);
    if (p == MAP_FAILED) {
        error = "cannot map the scope memory";
        return false;
    }
    // Value-initialisation zeroes every counter and noteWrite, and sets state to kIdle (0).
    shared_ = new (p) ScopeShared();
    shared_->magic = kScopeMagic;
    shared_->version = kScopeVersion;
    std::strncpy(shared_->name, "Orvex Virtual Scope HS3", sizeof shared_->name - 1);
    shared_->serial = 27182;
    shared_->vendorId = 0x0E36;
    shared_->productId = 0x0013;
    shared_->calibrationDate = (2015u << 16) | (3u << 8) | 7u;
    shared_->driverVersion = (std::uint64_t(1) << 48) | (std::uint64_t(2) << 32) | (std::uint64_t(0) << 16) | 7;
    shared_->firmwareVersion = (std::uint64_t(1) << 48) | (std::uint64_t(44) << 32);
    shared_->sampleFrequency = 312500;
    shared_->recordLength = 3438;
    shared_->range[0] = 8;
    shared_->range[1] = 8;
    shared_->triggerKind = 1;
    shared_->runningUntilRead = options_.runningUntilRead ? 1 : 0;
    // The library's stationAlive needs the magic, the version and a live pid, so the pid is set
    // after the other fields.
    shared_->stationPid = ::getpid();
    QFile rendezvous(path);
    if (!rendezvous.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = "cannot write the scope rendezvous " + path;
        return false;
    }
    // The file is written only once the block is complete. Its line matches the library's
    // "orvex-scope %99s" parse, and the shm name starts with '/' as that parse requires.
    rendezvous.write("orvex-scope " + QByteArray::fromStdString(shmName_) + "\n");
    rendezvous.close();

    running_ = true;
    // The thread dereferences shared_, so it starts only after the mapping exists.
    pulseThread_ = std::thread([this] { pulseLoop(); });
    notes_ = new QTimer(this);
    connect(notes_, &QTimer::timeout, this, &Station::drainScopeNotes);
    notes_->start(20);
    return true;
}

// The scope set-up lines the library left, into the transcript in their order.
void Station::drainScopeNotes()
{
    if (!shared_) return;
    const std::uint64_t written = shared_->noteWrite.load(std::memory_order_acquire);
    // The library overwrites the ring slot k % kNotes, so a reader more than kNotes behind skips
    // to the oldest entry still held. Example: written 300 and notesRead_ 100 gives a difference
    // of 200, which exceeds 128, so reading resumes at 172.
    if (written - notesRead_ > ScopeShared::kNotes) notesRead_ = written - ScopeShared::kNotes;  // fell behind
    for (; notesRead_ < written; ++notesRead_) {
        const ScopeShared::Note& n = shared_->note[notesRead_ % ScopeShared::kNotes];
        // A slot whose seq is not index + 1 has been claimed but not yet published; the next tick
        // retries from here.
        if (n.seq.load(std::memory_order_acquire) != notesRead_ + 1) break;  // still being written
        transcript("scope", '<', QByteArray(n.text, int(::strnlen(n.text, sizeof n.text))));
    }
}

void Station::stop()
{
    if (notes_) notes_->stop();
    // Drains once more before unmapping, so the final set-up lines still reach the transcript.
    drainScopeNotes();
    // The exchange makes a second stop skip the join. The join comes before munmap because the
    // pulse thread writes the block.
    if (running_.exchange(false) && pulseThread_.joinable()) pulseThread_.join();
    if (shared_) {
        // With pid 0 the library's stationAlive fails, so a library still mapping the block drops
        // the device at its next list update.
        shared_->stationPid = 0;
        ::munmap(shared_, sizeof(ScopeShared));
        shared_ = nullptr;
    }
    if (sharedFd_ >= 0) {
        ::close(sharedFd_);
        sharedFd_ = -1;
        ::shm_unlink(shmName_.c_str());
        QFile::remove(rendezvousPath());
    }
    if (instrumentLink_) instrumentLink_->unplug();
    if (panelLink_) panelLink_->unplug();
}

QString Station::rendezvousPath() const
{
    return options_.scopePath.isEmpty() ? QString::fromStdString(ScopeRendezvousPath()) : options_.scopePath;
}

void Station::transcript(const char* side, char direction, const QByteArray& text)
{
    if (!transcript_.isOpen()) return;
    // A line holds the seconds since start to three decimals, the side, the direction and the
    // text, with bytes below 32 spelled as numbers; for example "X;\r\n" becomes "X;<13><10>".
    QByteArray line = QByteArray::number(double(nowNs() - startNs_) / 1e9, 'f', 3) + ' ' + side + ' ' + direction + ' ';
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 32) line += '<' + QByteArray::number(int(static_cast<unsigned char>(c))) + '>';
        else line += c;
    }
    line += '\n';
    // Only the write and the flush run under the lock, so whole lines never interleave.
    std::lock_guard g(transcriptMutex_);
    transcript_.write(line);
    transcript_.flush();
}

void Station::onInstrumentBytes(const QByteArray& bytes)
{
    VirtualInstrument::Received r;
    {
        std::lock_guard g(mutex_);
        // A silent instrument parses with a scratch copy, so the commands still reach the
        // transcript and the latency record while the real instrument's state stays unchanged and
        // no reply is sent.
        if (silent_) {
            // A silent instrument still gets the bytes, it just does nothing with them.
            VirtualInstrument scratch;
            r.commands = scratch.receive(bytes.toStdString()).commands;
            r.replies.clear();
        } else {
            r = instrument_.receive(bytes.toStdString());
        }
    }
    for (const std::string& c : r.commands) {
        transcript("instrument", '<', QByteArray::fromStdString(c));
        if (c == "X;" && shared_) {
            // The block most recently ready: the program may have taken it already.
            const ScopeShared::Block& b = shared_->block;
            const std::int64_t ready = b.readyNs.load(std::memory_order_relaxed), seen = b.seenNs.load(std::memory_order_relaxed);
            // A block whose post-trigger part is still being recorded is not the one
            // the "X" answers (the program armed the scope again before its check).
            const std::int64_t now = nowNs();
            // ready is 0 until a first block is filled, and a time still ahead belongs to a block
            // still recording its post-trigger part; neither is measured.
            if (ready > 0 && ready <= now) {
                const std::uint64_t k = shared_->offCommands.load(std::memory_order_relaxed);
                // Example: ready at 1.000 s, first seen ready at 1.004 s, stop at 1.006 s, "X" at
                // 1.010 s gives 10 ms, 4 ms and 6 ms.
                shared_->offLatencyNs[k % 1024] = now - ready;
                shared_->offSeenNs[k % 1024] = seen > 0 ? seen - ready : -1;
                const std::int64_t stop = shared_->lastStopNs.load(std::memory_order_relaxed);
                // A stop at or before ready belongs to an earlier block, so the program's part is
                // unknown (-1).
                shared_->offProgramNs[k % 1024] = stop > ready ? stop - ready : -1;
                // The count is published with release after the three entries are written, so a
                // reader that loads it with acquire sees them.
                shared_->offCommands.store(k + 1, std::memory_order_release);
            }
        }
    }
    sendReplies(r.replies);
    emit changed();
}

void Station::sendReplies(const std::vector<std::string>& lines)
{
    for (const std::string& l : lines) {
        const QByteArray bytes = QByteArray::fromStdString(l) + "\r\n";
        // A reply reaches the transcript only if the link accepted it.
        if (instrumentLink_ && instrumentLink_->write(bytes)) transcript("instrument", '>', bytes);
    }
}

void Station::panelLine(const QString& line)
{
    const QByteArray bytes = line.toLatin1() + "\r\n";
    if (panelLink_ && panelLink_->write(bytes)) transcript("panel", '>', bytes);
}

void Station::fault(const QString& code)
{
    std::vector<std::string> replies;
    {
        std::lock_guard g(mutex_);
        // The reply lines are taken under the lock and sent after it is released.
        replies = instrument_.switchOff(code.toStdString());
    }
    sendReplies(replies);
    emit changed();
}

void Station::setSilent(bool on)
{
    silent_ = on;
    emit changed();
}

void Station::setNoTrigger(bool on)
{
    noTrigger_ = on;
    emit changed();
}

bool Station::setObject(const std::string& name)
{
    TestObject o;
    if (!MakeTestObject(name, o)) return false;
    {
        std::lock_guard g(mutex_);
        object_ = o;
        // The pulse thread compares this count with the one it last saw and passes the new object
        // to its generator.
        ++objectVersion_;
    }
    // Never under the lock: the window reads the state anew on this signal.
    emit changed();
    return true;
}

void Station::unplug(bool panel)
{
    (panel ? panelLink_ : instrumentLink_)->unplug();
    emit changed();
}

void Station::replug(bool panel)
{
    PtyLink* link = panel ? panelLink_ : instrumentLink_;
    link->plug();
    emit changed();
}

void Station::setPulseHz(double hz) { pulseHz_ = hz; }

void Station::setRunningUntilRead(bool untilRead)
{
    options_.runningUntilRead = untilRead;
    // Also writes the shared flag, so the library's next ScpIsRunning call applies the new choice.
    if (shared_) shared_->runningUntilRead = untilRead ? 1 : 0;
}

StationStatus Station::status() const
{
    StationStatus s;
    std::lock_guard g(mutex_);
    s.outputOn = instrument_.outputOn();
    s.vr = instrument_.voltageRange();
    s.ir = instrument_.currentRange();
    s.rr = instrument_.rate();
    s.br = instrument_.element();
    s.setpoint = instrument_.setpoint();
    s.pulses = shared_ ? shared_->pulses.load() : 0;
    s.delivered = shared_ ? shared_->delivered.load() : 0;
    s.missed = shared_ ? shared_->missed.load() : 0;
    s.libraryInits = shared_ ? shared_->libraryInits.load() : 0;
    s.closes = shared_ ? shared_->closes.load() : 0;
    s.silent = silent_;
    s.noTrigger = noTrigger_;
    s.instrumentPlugged = instrumentLink_ && instrumentLink_->plugged();
    s.object = object_.name;
    return s;
}

bool Station::command(const QString& text, QString& answer)
{
    const QStringList w = text.simplified().split(' ', Qt::SkipEmptyParts);
    if (w.isEmpty()) return true;
    const QString verb = w[0].toLower();
    const QString arg = w.size() > 1 ? w[1] : QString();
    // A missing argument, "on" or "1" means on; any other word, "off" included, means off.
    const bool on = arg.isEmpty() || arg == "on" || arg == "1";
    // Only quit and exit return false; every other line, even an unknown one, returns true.
    if (verb == "quit" || verb == "exit") return false;
    if (verb == "panel" && !arg.isEmpty()) panelLine(arg);
    else if (verb == "fault" && (arg == "ZF" || (arg.size() == 3 && arg.startsWith("ZE") && arg[2].isDigit()))) fault(arg);
    else if (verb == "object") answer = setObject(arg.toStdString()) ? "ok" : "unknown object";
    else if (verb == "unplug") unplug(arg == "panel");
    else if (verb == "replug") replug(arg == "panel");
    else if (verb == "silent") setSilent(on);
    else if (verb == "notrigger") setNoTrigger(on);
    else if (verb == "pulse-hz") setPulseHz(arg.toDouble());
    else if (verb == "scope" && arg == "nan") scopeNan();
    else if (verb == "scope" && arg == "busy" && shared_) shared_->busy = w.size() < 3 || w[2] != "off";
    else if (verb == "scope" && arg == "noext1" && shared_) shared_->noExt1 = w.size() < 3 || w[2] != "off";
    else if (verb == "scope" && arg == "running" && w.size() > 2 && (w[2] == "until-read" || w[2] == "until-complete"))
        setRunningUntilRead(w[2] == "until-read");
    else if (verb == "state") {
        const StationStatus s = status();
        answer = QString("output=%1 VR=%2 IR=%3 RR=%4 BR=%5 S=%6 pulses=%7 delivered=%8 object=%9")
                     .arg(s.outputOn ? "on" : "off").arg(s.vr).arg(s.ir).arg(s.rr).arg(s.br).arg(s.setpoint)
                     .arg(s.pulses).arg(s.delivered).arg(QString::fromStdString(s.object)) +
                 QString(" missed=%1 library-inits=%2 closes=%3").arg(s.missed).arg(s.libraryInits).arg(s.closes);
    } else answer = "unknown command: " + text;
    return true;
}

void Station::pulseLoop()
{
    // The pulses come from hardware in a real station: keep their timing ahead of
    // everything else where the system allows it.
    sched_param sp{};
    sp.sched_priority = sched_get_priority_max(SCHED_FIFO);
    // The result is ignored, so the thread keeps its normal priority when the system refuses
    // real-time scheduling.
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
    PulseGenerator generator;
    std::uint64_t knownVersion = 0;
    // next is the absolute time of the next pulse.
    std::int64_t next = nowNs();
    while (running_) {
        bool on, single;
        double period;
        {
            std::lock_guard g(mutex_);
            on = instrument_.outputOn() && instrument_.waveform() != Waveform::None;
            single = instrument_.single();
            period = instrument_.pulsePeriod();
            if (objectVersion_ != knownVersion) {
                generator.setObject(object_);
                knownVersion = objectVersion_;
            }
        }
        if (shared_) shared_->heartbeat.fetch_add(1, std::memory_order_relaxed);
        if (!on) {
            // With the output off the thread polls every 2 ms. When the output comes on, next is
            // already past, so the first pulse fires at once.
            next = nowNs() + 2000000;
            sleepUntil(next);
            continue;
        }
        // A positive pulseHz_ overrides the instrument's own period.
        if (const double hz = pulseHz_; hz > 0) period = 1.0 / hz;
        sleepUntil(next);
        if (!running_) break;
        {
            // The output may have gone off while waiting for this pulse: then there is none.
            std::lock_guard g(mutex_);
            // Skipping here leaves next in the past, so the next pass re-reads the output state
            // without sleeping.
            if (!instrument_.outputOn()) continue;
        }
        firePulse(generator);
        // A single pulse turns the output off afterwards. The replies go through a queued call
        // because the links and signals belong to the object's thread.
        if (single) {
            std::vector<std::string> replies;
            {
                std::lock_guard g(mutex_);
                replies = instrument_.switchOff("Z0");
            }
            QMetaObject::invokeMethod(this, [this, replies] { sendReplies(replies); emit changed(); }, Qt::QueuedConnection);
        }
        // Adding one period keeps a fixed cadence after a late wake-up. Example: with a 0.5 s
        // period, next moves from 10.0 to 10.5; if now is 11.2, then 10.5 is below 10.7, so next
        // becomes 11.2.
        next += std::int64_t(period * 1e9);
        const std::int64_t now = nowNs();
        if (next < now - std::int64_t(period * 1e9)) next = now;  // fell far behind: start afresh
    }
}

void Station::firePulse(PulseGenerator& generator)
{
    BlockRequest r;
    {
        std::lock_guard g(mutex_);
        r.amplitude = instrument_.amplitude();
        r.waveform = instrument_.waveform();
        r.voltageFullScale = instrument_.voltageFullScale();
        r.currentFullScale = instrument_.currentFullScale();
    }
    ScopeShared& s = *shared_;
    s.pulses.fetch_add(1, std::memory_order_relaxed);
    r.sampleFrequency = s.sampleFrequency.load();
    // The channel arrays hold kMaxRecord samples, so a longer length is cut to that.
    r.length = std::min<std::uint64_t>(s.recordLength.load(), kMaxRecord);
    r.preSampleRatio = s.preSampleRatio.load();
    r.range[0] = s.range[0].load();
    r.range[1] = s.range[1].load();

    // With the falling edge the scope triggers at the end of the EXT 1 pulse.
    r.triggerDelay = s.triggerKind.load() == 2 ? kExtPulseWidth : 0.0;
    double peak;
    const bool triggered = s.triggerEnabled.load() && !noTrigger_;
    std::uint32_t armed = ScopeShared::kArmed;
    // Only the side that moves state from kArmed to kFilling writes the block, either this thread
    // or the library's selfTrigger. A pulse that finds the scope idle, filling or captured counts
    // as missed when EXT 1 is on.
    if (triggered && s.state.compare_exchange_strong(armed, ScopeShared::kFilling, std::memory_order_acq_rel)) {
        s.armedPulses.fetch_add(1, std::memory_order_relaxed);
        ScopeShared::Block& b = s.block;
        const std::int64_t at = nowNs();
        peak = generator.fill(r, {b.ch[0], r.length}, {b.ch[1], r.length});
        // A pending NaN request puts one NaN into channel 2's middle sample, once.
        if (nanNext_.exchange(false) && r.length > 0) b.ch[1][r.length / 2] = std::nanf("");
        b.length = r.length;
        b.triggerNs = at + std::int64_t(r.triggerDelay * 1e9);
        // Ready once the part after the trigger has been recorded.
        b.readyNs.store(b.triggerNs + std::int64_t((1.0 - r.preSampleRatio) * double(r.length) / r.sampleFrequency * 1e9),
                        std::memory_order_relaxed);
        // A zero lets the library's ScpIsDataReady record its first sighting through its
        // compare-exchange from 0.
        b.seenNs.store(0, std::memory_order_relaxed);
        // State moves to kCaptured with a release store and a futex wake only after every field is
        // written, so the library's notifier never sees a partial block.
        SetState(s, ScopeShared::kCaptured);
        s.delivered.fetch_add(1, std::memory_order_relaxed);
    } else {
        if (triggered) s.missed.fetch_add(1, std::memory_order_relaxed);
        float scratch0[1], scratch1[1];
        BlockRequest one = r;
        // Without an armed block the generator still runs for the peak, with a length of at least
        // 1 and empty output spans.
        one.length = std::max<std::uint64_t>(r.length, 1);
        peak = generator.fill(one, {scratch0, 0}, {scratch1, 0});
    }
    // A peak above three times the current full scale switches the instrument off with ZE2. For
    // example, a 1 A full scale and a 3.5 A peak trips it.
    if (peak > kProtectionFactor * r.currentFullScale) {
        std::vector<std::string> replies;
        {
            std::lock_guard g(mutex_);
            replies = instrument_.switchOff("ZE2");
        }
        QMetaObject::invokeMethod(this, [this, replies] { sendReplies(replies); emit changed(); }, Qt::QueuedConnection);
    }
}

}  // namespace sim
