// Writes the CP932 decoding table (Cp932Table.inc) at build time: what ICU's windows-31j converter, stopping
// at anything it cannot map, makes of every byte and every byte pair. A reader then decodes with a look-up
// per character and no converter at run time, not even the one-off cost of asking ICU 15,000 times.
#include <unicode/ucnv.h>

#include <cstdio>
#include <vector>

namespace {

constexpr unsigned kInvalid = 0xFFFF;  // as Cp932DecodeTable::kInvalid
constexpr unsigned kLead = 0xFFFE;     // as Cp932DecodeTable::kLead

// The one UTF-16 unit ICU makes of bytes, or kInvalid.
unsigned decode(UConverter* c, const char* bytes, int length) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(c);
    UChar out[4];
    const int32_t n = ucnv_toUChars(c, out, 4, bytes, length, &status);
    return U_SUCCESS(status) && n == 1 ? unsigned(out[0]) : kInvalid;
}

void writeRow(std::FILE* f, const unsigned* row) {
    for (int i = 0; i < 256; ++i) std::fprintf(f, "%s0x%04X,%s", i % 12 ? "" : "    ", row[i], i % 12 == 11 || i == 255 ? "\n" : "");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    UErrorCode status = U_ZERO_ERROR;
    UConverter* c = ucnv_open("windows-31j", &status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "ICU has no converter windows-31j\n");
        return 1;
    }
    ucnv_setToUCallBack(c, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    unsigned single[256];
    unsigned rowOf[256] = {};
    // Row 0 is every pair invalid: the row of a byte that leads none.
    std::vector<std::vector<unsigned>> rows{std::vector<unsigned>(256, kInvalid)};
    for (int b = 0; b < 256; ++b) {
        const char one[1] = {char(b)};
        // ASCII is itself, as in Windows' own table (ICU swaps 0x1A, 0x1C and 0x7F, IBM's way).
        single[b] = b < 0x80 ? unsigned(b) : decode(c, one, 1);
        if (single[b] != kInvalid) continue;
        std::vector<unsigned> row(256, kInvalid);
        bool lead = false;
        for (int t = 0; t < 256; ++t) {
            const char two[2] = {char(b), char(t)};
            row[size_t(t)] = decode(c, two, 2);
            lead = lead || row[size_t(t)] != kInvalid;
        }
        if (!lead) continue;
        single[b] = kLead;
        rowOf[b] = unsigned(rows.size());
        rows.push_back(std::move(row));
    }
    ucnv_close(c);
    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f, "// Made by MakeCp932Table from ICU's windows-31j converter at build time.\n");
    std::fprintf(f, "constexpr char16_t kCp932Single[256] = {\n");
    writeRow(f, single);
    std::fprintf(f, "};\nconstexpr unsigned char kCp932RowOf[256] = {\n");
    for (int i = 0; i < 256; ++i) std::fprintf(f, "%s%u,%s", i % 16 ? "" : "    ", rowOf[i], i % 16 == 15 ? "\n" : "");
    std::fprintf(f, "};\nconstexpr char16_t kCp932Pairs[%zu * 256] = {\n", rows.size());
    for (const std::vector<unsigned>& row : rows) writeRow(f, row.data());
    std::fprintf(f, "};\n");
    return std::fclose(f) == 0 ? 0 : 1;
}
