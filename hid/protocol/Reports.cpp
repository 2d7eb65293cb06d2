/*
 * Cuts outgoing payloads into numbered data reports and gathers incoming answers from theirs. To
 * send, the words that fit one report feed DataReportPlanner, and buildDataReport turns each of
 * its plans into bytes. To receive, a report is split into header fields and data, the data is
 * appended to the caller's buffer, and answerContinues tells whether more is due. Only the planner
 * keeps state between calls.
 */
#include "hid/protocol/Reports.h"
#include "hid/protocol/Words.h"

#include <algorithm>

namespace lydrano::protocol {

int wordsPerReport(int outLen)
{
    // An odd byte left over is dropped. An unknown length of 0 gives a result below 1, which
    // usableWordsPerReport refuses.
    return (outLen - static_cast<int>(DataReportHeader)) / 2;
}

bool usableWordsPerReport(int w)
{
    return w >= 1 && w <= MaxBlockWords;
}

// An unusable w is never divided by; last_ becomes -1 and next() yields no report.
DataReportPlanner::DataReportPlanner(uint16_t words, int w)
    : words_(words), w_(w), last_(usableWordsPerReport(w) ? words / w : -1), remaining_(words)
{
}

bool DataReportPlanner::next(DataReportPlan& plan)
{
    if (i_ > last_)
        return false;
    // The last report takes the rest, which may be 0: 58 words at 29 per report go out as 29, 29
    // and 0.
    const int h = i_ < last_ ? w_ : words_ - w_ * last_;
    plan = {.index = i_,
            .offset = static_cast<size_t>(2 * w_) * static_cast<size_t>(i_),
            .words = static_cast<uint8_t>(h),
            .remaining = static_cast<uint8_t>(std::min(remaining_, 255))};
    ++i_;
    inBlock_ += h;
    // The remaining count stays the same within a block. With 300 words at 29 per report, the
    // first 8 reports say 255; they carried 232 words, so the following ones say 68.
    if (w_ + inBlock_ > MaxBlockWords) { // one more full report would pass 255 words
        remaining_ -= inBlock_;
        inBlock_ = 0;
    }
    return true;
}

bool buildDataReport(std::span<uint8_t> out, uint16_t command, const DataReportPlan& plan,
                     std::span<const uint8_t> payload)
{
    const size_t bytes = 2 * size_t{plan.words};
    // Checked before anything is written, so a refusal leaves out untouched. The offset is
    // compared first to keep the subtraction from wrapping.
    if (out.size() < DataReportHeader + bytes || plan.offset > payload.size()
        || payload.size() - plan.offset < bytes)
        return false;
    std::fill(out.begin(), out.end(), uint8_t{0});
    putWord(out, 1, command);
    // Only the low byte is sent, so index 256 goes out as 0.
    out[3] = static_cast<uint8_t>(plan.index & 0xFF);
    out[5] = plan.remaining;
    out[6] = plan.words;
    std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(plan.offset), bytes,
                out.begin() + DataReportHeader);
    return true;
}

bool buildFollowUpRequest(std::span<uint8_t> out, uint16_t command, int k)
{
    if (out.size() < 5)
        return false;
    std::fill(out.begin(), out.end(), uint8_t{0});
    putWord(out, 1, command);
    out[4] = static_cast<uint8_t>(k & 0xFF);
    return true;
}

ReportData readReportData(std::span<const uint8_t> data)
{
    ReportData d;
    if (data.size() < 4)
        return d;
    d.echo = wordAt(data, 0);
    d.total = data[2];
    d.count = data[3];
    const std::span<const uint8_t> after = data.subspan(4);
    // Cut to what arrived: a count of 3 words with 5 bytes present gives a payload of 5 and an
    // answer of 4, whole words only.
    d.payload = after.first(std::min(2 * size_t{d.count}, after.size()));
    d.answer = d.payload.first(d.payload.size() / 2 * 2);
    return d;
}

InputReportView readInputReport(std::span<const uint8_t, InputReportSize> report,
                                std::span<const uint8_t> sent)
{
    InputReportView view;
    static_cast<ReportData&>(view) = readReportData(std::span<const uint8_t>(report).subspan(1));
    // Busy needs the echo of the command just sent; with fewer than 3 sent bytes there is nothing
    // to compare, and it stays false.
    view.busy = sent.size() >= 3 && report[1] == sent[1] && report[2] == sent[2] && view.count == BusyMark;
    return view;
}

bool inputReportWhole(const InputReportView& view, size_t delivered)
{
    // In a busy report the count is a mark and no length, so the header alone is enough.
    return delivered >= InputReportHeader + (view.busy ? 0 : view.answer.size());
}

bool appendAnswer(std::span<uint8_t> buffer, size_t& count, std::span<const uint8_t> answer)
{
    const size_t capacity = std::min(buffer.size(), MaxAnswerBytes);
    // All or nothing: an answer that does not fit changes neither buffer nor count.
    if (count > capacity || capacity - count < answer.size())
        return false;
    std::copy(answer.begin(), answer.end(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    count += answer.size();
    return true;
}

int appendReportPayload(std::span<const uint8_t> data, std::span<uint8_t> buffer, int pos)
{
    if (pos < 0 || static_cast<size_t>(pos) >= buffer.size())
        return pos;
    const std::span<const uint8_t> payload = readReportData(data).payload;
    // Unlike appendAnswer, this keeps the part that fits and drops the rest.
    const size_t n = std::min(payload.size(), buffer.size() - static_cast<size_t>(pos));
    std::copy_n(payload.begin(), n, buffer.begin() + pos);
    return pos + static_cast<int>(n);
}

bool answerContinues(uint8_t total, size_t count)
{
    // total is in words, count in bytes: a total of 63 goes on at 124 bytes and ends at 126.
    return total == MoreReportsFollow || 2 * size_t{total} > count;
}

} // namespace lydrano::protocol
