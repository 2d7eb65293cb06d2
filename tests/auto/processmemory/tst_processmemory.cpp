// Declining transparent huge pages: memory the process touches afterwards
// stays in small pages, also where it asks for huge ones (madvise). The same
// request made before declining shows that this kernel would give one; where
// it gives none (huge pages off, none free, another system), there is
// nothing to show and the test skips.

#include "app/startup/ProcessMemory.h"

#include <QFile>
#include <QTest>

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr size_t HugePage = size_t(2) << 20;

// The AnonHugePages of the mapping that holds address, in kB (-1: not found).
int hugeKbAt(const void* address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    const auto at = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    for (QByteArray line; !(line = smaps.readLine()).isEmpty();) {
        const int dash = line.indexOf('-');
        const int blank = line.indexOf(' ');
        // A mapping's first line starts with its range; its fields name themselves ("Rss:").
        if (dash > 0 && blank > dash && line.indexOf(':') > blank) {
            const uintptr_t start = line.left(dash).toULongLong(nullptr, 16);
            const uintptr_t end = line.mid(dash + 1, blank - dash - 1).toULongLong(nullptr, 16);
            inside = start <= at && at < end;
        } else if (inside && line.startsWith("AnonHugePages:")) {
            return line.mid(14).trimmed().split(' ').first().toInt();
        }
    }
    return -1;
}

// One huge page's worth of fresh memory, aligned to a huge page, asked for in
// huge pages and touched once; returns its AnonHugePages.
struct TouchedRegion {
    TouchedRegion()
    {
        base = mmap(nullptr, 2 * HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            return;
        auto* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(base) + HugePage - 1) & ~(HugePage - 1));
        madvise(aligned, HugePage, MADV_HUGEPAGE);
        aligned[0] = 1;
        hugeKb = hugeKbAt(aligned);
    }
    ~TouchedRegion()
    {
        if (base != MAP_FAILED)
            munmap(base, 2 * HugePage);
    }
    void* base = MAP_FAILED;
    int hugeKb = -1;
};

} // namespace

class TestProcessMemory : public QObject {
    Q_OBJECT
private slots:
    void aDecliningProcessTouchesNoHugePage()
    {
        {
            const TouchedRegion before;
            QVERIFY2(before.hugeKb >= 0, "the region is not in /proc/self/smaps");
            if (before.hugeKb == 0)
                QSKIP("this system gives no transparent huge page, declined or not");
        }
        QVERIFY(lydrano::windows::ProcessMemory::declineHugePages());
        const TouchedRegion after;
        QCOMPARE(after.hugeKb, 0);
    }
};

QTEST_APPLESS_MAIN(TestProcessMemory)
#include "tst_processmemory.moc"
