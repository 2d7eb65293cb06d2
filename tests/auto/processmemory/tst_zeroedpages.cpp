// Zeroed pages: a large block reads as zero and holds physical memory only
// for the pages written, also when the allocator has large blocks of used
// memory to hand out again (where calloc clears, and so holds, every page).

#include "common/platform/ZeroedPages.h"

#include <QTest>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using lydrano::ZeroedPages;

namespace {

constexpr std::size_t Size = 200001; // the HID window's frame

std::size_t pageSize() { return std::size_t(sysconf(_SC_PAGESIZE)); }

// Pages of the block that are resident, by mincore (-1: not known).
int residentPages(const ZeroedPages& block)
{
    const std::size_t page = pageSize();
    const auto start = reinterpret_cast<uintptr_t>(block.data()) & ~(page - 1);
    const std::size_t length = reinterpret_cast<uintptr_t>(block.data()) + block.size() - start;
    std::vector<unsigned char> vec((length + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(start), length, vec.data()) != 0)
        return -1;
    return int(std::count_if(vec.begin(), vec.end(), [](unsigned char v) { return v & 1; }));
}

// Leaves the allocator with used memory of the block's size to hand out
// again: a freed mapped block raises glibc's mmap threshold above it, so a
// block written in full and freed stays in the heap.
void leaveUsedMemoryInTheHeap()
{
    std::free(std::malloc(std::size_t(8) << 20));
    for (int i = 0; i < 4; ++i) {
        void* used = std::malloc(2 * Size);
        std::memset(used, 0xA5, 2 * Size);
        std::free(used);
    }
}

} // namespace

class TestZeroedPages : public QObject {
    Q_OBJECT
private slots:
    void untouchedPagesAreNotHeld_data();
    void untouchedPagesAreNotHeld();
    void writtenPagesAloneAreHeldAndKeepTheirBytes();
};

void TestZeroedPages::untouchedPagesAreNotHeld_data()
{
    QTest::addColumn<bool>("heapHoldsUsedMemory");
    QTest::newRow("first large block of the process") << false;
    QTest::newRow("the allocator holds used large blocks") << true;
}

void TestZeroedPages::untouchedPagesAreNotHeld()
{
    QFETCH(bool, heapHoldsUsedMemory);
    if (heapHoldsUsedMemory)
        leaveUsedMemoryInTheHeap();
    const ZeroedPages block(Size);
    QCOMPARE(block.size(), Size);
    const int resident = residentPages(block);
    if (resident < 0)
        QSKIP("mincore is not available for this block");
    QCOMPARE(resident, 0);
    QVERIFY(std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0; }));
}

void TestZeroedPages::writtenPagesAloneAreHeldAndKeepTheirBytes()
{
    ZeroedPages block(Size);
    for (std::size_t i = 0; i < 300; ++i) // an answer's frame
        block[i] = uint8_t(i);
    block[Size - 1] = 0x5A;
    const int resident = residentPages(block);
    if (resident < 0)
        QSKIP("mincore is not available for this block");
    // The first page, and the last one (which the block's end may share with it
    // only where a page is larger than the block).
    QCOMPARE(resident, Size > pageSize() ? 2 : 1);
    for (std::size_t i = 0; i < 300; ++i)
        QCOMPARE(block[i], uint8_t(i));
    QCOMPARE(block[300], uint8_t(0));
    QCOMPARE(block[Size - 2], uint8_t(0));
    QCOMPARE(block[Size - 1], uint8_t(0x5A));
}

QTEST_APPLESS_MAIN(TestZeroedPages)
#include "tst_zeroedpages.moc"
