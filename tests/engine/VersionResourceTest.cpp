// Locating version resources in NE, PE32, PE32+ and LE files, converting 32-bit blocks to
// the 16-bit layout, and value lookups, over good and damaged fixtures.
#include "platform/VersionResource.h"

#include "platform/Codepages.h"
#include "platform/Resources.h"
#include "tests/fixtures/ExeBuilder.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace fixture;

namespace {

VersionInfo sampleInfo() {
    VersionInfo info;
    info.fileVersionMS = 0x0003000A; // 3.10
    info.fileVersionLS = 0x00000067; // .0.103
    info.tables = {
        {"040904E4", {{"CompanyName", "Sample Corp"}, {"FileDescription", "Sample Library"}}},
        // 0xE4 is a-umlaut, 0x80 the euro sign in code page 1252.
        {"040704E4", {{"FileDescription", "Ger\xE4tetreiber \x80"}, {"InternalName", "SAMPLE"}}},
    };
    info.translations = {{0x0409, 1252}, {0x0407, 1252}};
    return info;
}

ByteReader readerOf(const Bytes& b) {
    return ByteReader(b.data.data(), b.data.size());
}

std::vector<uint8_t> blockOf(const Bytes& file, uint16_t preferred = 0x09) {
    const ByteReader r = readerOf(file);
    const auto where = locateVersionResource(r, preferred);
    if (!where) return {};
    return sixteenBitVersionBlock(r.sub(where->offset, where->size), where->wide);
}

std::optional<QByteArray> query(const std::vector<uint8_t>& block, const QString& path) {
    const void* value = nullptr;
    uint32_t len = 0;
    if (!queryVersionValue(block.data(), uint32_t(block.size()), path, &value, &len)) return std::nullopt;
    return QByteArray(static_cast<const char*>(value), len);
}

uint32_t u32At(const QByteArray& b, int at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(b[at + i]);
    return v;
}

Bytes pe(const std::vector<std::pair<uint16_t, VersionInfo>>& versions, bool plus = false) {
    PeSpec spec;
    spec.pe32plus = plus;
    spec.versions = versions;
    return peFile(spec);
}

Bytes ne(std::optional<VersionInfo> info) {
    NeSpec spec;
    spec.version = std::move(info);
    return neFile(spec);
}

Bytes le(std::optional<VersionInfo> info) {
    LeSpec spec;
    spec.version = std::move(info);
    return leFile(spec);
}

// The conversion as it was first written, text by text through QString: the conversion
// of the listing, which goes without those copies, must give its bytes for every block.
constexpr int kReferenceMaxDepth = 8;

struct ReferenceConverter {
    const ByteReader& block; // the whole 32-bit block, for alignment from its start
    std::vector<uint8_t> out;
    size_t limit;

    void alignOut() {
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
    bool room(size_t n) const { return n <= limit && out.size() <= limit - n; }
    void put(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    void putU16(size_t at, uint16_t v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    }

    // Reads UTF-16 up to its NUL (or up to end); npos when a NUL is required but missing.
    static QString utf16(const ByteReader& r, uint64_t from, uint64_t end, bool needNul, uint64_t* after) {
        // One read for the whole run, then a scan for the NUL: a text is converted in a
        // single pass instead of a read and an append per character.
        const uint64_t units = from < end ? (end - from) / 2 : 0;
        const QByteArray bytes = r.bytesAvailable(from, units * 2);
        const qsizetype have = bytes.size() / 2;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
        QString s(have, Qt::Uninitialized);
        QChar* out = s.data();
        for (qsizetype i = 0; i < have; ++i) {
            const char16_t c = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
            if (c == 0) {
                *after = from + uint64_t(i) * 2 + 2;
                s.truncate(i);
                return s;
            }
            out[i] = QChar(c);
        }
        *after = needNul ? UINT64_MAX : from + uint64_t(have) * 2;
        return s;
    }

    // Converts the node at [base, base + its wLength) of the block; false when the node
    // itself is unusable (the caller then stops walking its parent).
    bool node(uint64_t base, uint64_t available, int depth) {
        if (depth > kReferenceMaxDepth) return false;
        const ByteReader r = block.sub(base, available);
        uint16_t wLength = 0, wValueLength = 0, wType = 0;
        if (!r.readU16Le(0, wLength) || !r.readU16Le(2, wValueLength) || !r.readU16Le(4, wType)) return false;
        // A root cut short by the end of its resource keeps what is there.
        if (depth == 0 && wLength > available) wLength = uint16_t(available);
        if (wLength < 6 || wLength > available) return false;
        const ByteReader n = r.sub(0, wLength);
        uint64_t keyEnd = 0;
        const QString key = utf16(n, 6, wLength, true, &keyEnd);
        if (keyEnd == UINT64_MAX) return false;
        const QByteArray ansiKey = unicodeToAnsi(key);

        uint64_t valueStart = ((base + keyEnd + 3) & ~uint64_t(3)) - base;
        if (valueStart > wLength) valueStart = wLength;
        QByteArray value;
        uint64_t valueEnd = valueStart;
        uint16_t outValueLength = 0;
        if (wType == 1) {
            const uint64_t bytes = std::min<uint64_t>(uint64_t(wValueLength) * 2, wLength - valueStart);
            if (wValueLength > 0) {
                uint64_t after = 0;
                value = unicodeToAnsi(utf16(n, valueStart, valueStart + bytes, false, &after));
                value.append('\0');
                outValueLength = uint16_t(std::min<qsizetype>(value.size(), 0xFFFF));
            }
            valueEnd = valueStart + bytes;
        } else {
            const uint64_t bytes = std::min<uint64_t>(wValueLength, wLength - valueStart);
            value = n.bytesAvailable(valueStart, bytes);
            outValueLength = uint16_t(value.size());
            valueEnd = valueStart + bytes;
        }

        alignOut();
        const size_t start = out.size();
        const size_t head = 4 + size_t(ansiKey.size()) + 1;
        if (!room(head + 3 + size_t(value.size()))) return false;
        const uint8_t zero[4] = {0, 0, 0, 0};
        put(zero, 2);
        const uint8_t vl[2] = {uint8_t(outValueLength), uint8_t(outValueLength >> 8)};
        put(vl, 2);
        put(ansiKey.constData(), size_t(ansiKey.size()));
        put(zero, 1);
        alignOut();
        put(value.constData(), size_t(value.size()));
        size_t end = out.size();

        uint64_t child = ((base + valueEnd + 3) & ~uint64_t(3)) - base;
        while (child + 6 <= wLength) {
            const uint16_t childLength = n.u16le(child);
            if (childLength < 6 || childLength > wLength - child) break;
            const size_t before = out.size();
            if (!node(base + child, childLength, depth + 1)) {
                out.resize(before);
                break;
            }
            end = out.size();
            child = ((base + child + childLength + 3) & ~uint64_t(3)) - base;
        }
        out.resize(end);
        if (end - start > 0xFFFF) {
            out.resize(start);
            return false;
        }
        putU16(start, uint16_t(end - start));
        return true;
    }
};

std::vector<uint8_t> referenceBlock(const std::vector<uint8_t>& bytes) {
    const ByteReader resource(bytes.data(), bytes.size());
    ReferenceConverter c{resource, {}, size_t(std::min<uint64_t>(resource.size() * 2 + 64, 0xFFFF))};
    if (!c.node(0, std::min<uint64_t>(resource.size(), 0xFFFF), 0)) return {};
    return std::move(c.out);
}

} // namespace

// Blocks of every shape, then each of them damaged a few thousand ways (a byte changed, a
// length word set to an edge, the block cut), in an order fixed by the seed of a simple
// generator: the quick conversion gives what the plain one gives.
TEST(VersionResource, TheConversionGivesTheBlockOfThePlainConversionForDamagedBlocks) {
    VersionInfo many = sampleInfo();
    many.tables.push_back({"041104B0", {{"FileDescription", "\xE6\x97\xA5\xE6\x9C\xAC"}, {"Comments", ""}}});
    VersionInfo bare;
    bare.fixedPart = false;
    bare.tables = {{"040904E4", {{"FileDescription", "Bare"}}}};
    std::vector<std::vector<uint8_t>> bases;
    for (const VersionInfo& info : {sampleInfo(), many, bare, VersionInfo{}})
        bases.push_back(versionBlock32(info).data);
    // Surrogates inside a text: a pair, a lone high one at the end, a lone low one.
    std::vector<uint8_t> surrogates = versionBlock32(sampleInfo()).data;
    for (size_t i = 0; i + 16 < surrogates.size(); i += 2) {
        if (surrogates[i] == 'S' && surrogates[i + 1] == 0 && surrogates[i + 2] == 'a') { // "Sample"
            const uint8_t units[] = {0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xDC, 0x00, 0xD8};
            std::copy(std::begin(units), std::end(units), surrogates.begin() + long(i));
            break;
        }
    }
    bases.push_back(surrogates);
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    size_t converted = 0;
    for (const std::vector<uint8_t>& base : bases) {
        ASSERT_EQ(sixteenBitVersionBlock(ByteReader(base.data(), base.size()), true), referenceBlock(base));
        for (int round = 0; round < 3000; ++round) {
            std::vector<uint8_t> b = base;
            const int changes = 1 + int(next() % 3);
            for (int k = 0; k < changes; ++k) {
                const size_t at = next() % b.size();
                switch (next() % 4) {
                case 0:
                    b[at] = uint8_t(next());
                    break;
                case 1:
                    b[at] = 0;
                    break;
                case 2: // a length word at an edge
                    if (at + 1 < b.size()) {
                        const uint16_t edges[] = {0, 5, 6, 7, uint16_t(b.size()), 0xFFFF};
                        const uint16_t v = edges[next() % 6];
                        b[at & ~size_t(1)] = uint8_t(v);
                        b[(at & ~size_t(1)) + 1] = uint8_t(v >> 8);
                    }
                    break;
                default:
                    b.resize(std::max<size_t>(1, at));
                    break;
                }
            }
            const std::vector<uint8_t> expected = referenceBlock(b);
            ASSERT_EQ(sixteenBitVersionBlock(ByteReader(b.data(), b.size()), true), expected)
                << "round " << round;
            converted += expected.empty() ? 0 : 1;
        }
    }
    // Most damaged blocks still convert in part, so the comparison saw real output.
    EXPECT_GT(converted, size_t(3000));
}

namespace {} // namespace

TEST(VersionResource, EveryFileKindYieldsTheSixteenBitBlock) {
    const VersionInfo info = sampleInfo();
    const Bytes expected = versionBlock16(info);
    const struct {
        const char* name;
        Bytes file;
        bool wide;
    } cases[] = {
        {"NE", ne(info), false},
        {"PE32", pe({{0x0409, info}}), true},
        {"PE32+", pe({{0x0409, info}}, true), true},
        {"LE", le(info), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteReader r = readerOf(c.file);
        const auto where = locateVersionResource(r, 0x09);
        ASSERT_TRUE(where);
        EXPECT_EQ(where->wide, c.wide);
        const std::vector<uint8_t> block =
            sixteenBitVersionBlock(r.sub(where->offset, where->size), where->wide);
        // The conversion of a 32-bit block must give exactly the 16-bit layout of the same data.
        EXPECT_EQ(block, expected.data);

        // The fixed part at block offset 20, as the version column reads it.
        ASSERT_GE(block.size(), 36u);
        const QByteArray raw(reinterpret_cast<const char*>(block.data()), qsizetype(block.size()));
        EXPECT_EQ(u32At(raw, 20), 0xFEEF04BDu);
        EXPECT_EQ(u32At(raw, 28), 0x0003000Au);
        EXPECT_EQ(u32At(raw, 32), 0x00000067u);

        const auto fixed = query(block, "\\");
        ASSERT_TRUE(fixed);
        ASSERT_EQ(fixed->size(), 52);
        EXPECT_EQ(u32At(*fixed, 0), 0xFEEF04BDu);
        EXPECT_EQ(u32At(*fixed, 8), 0x0003000Au);
        EXPECT_EQ(*query(block, "\\VarFileInfo\\Translation"),
                  QByteArray("\x09\x04\xE4\x04\x07\x04\xE4\x04", 8));
        EXPECT_EQ(*query(block, "\\StringFileInfo\\040704E4\\FileDescription"),
                  QByteArray("Ger\xE4tetreiber \x80", 16));
    }
}

// The version service locates through the one resource walk: the walk lists the version
// resource of every kind of module, where the service finds it, and only when asked for
// its type.
TEST(VersionResource, TheResourceWalkListsTheVersionOfEveryKind) {
    const VersionInfo info = sampleInfo();
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"NE", ne(info)},
        {"PE32", pe({{0x0409, info}})},
        {"PE32+", pe({{0x0409, info}}, true)},
        {"LE", le(info)},
    };
    const uint16_t versions[] = {RT_VERSION};
    const uint16_t groupIcons[] = {RT_GROUP_ICON};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteReader r = readerOf(c.file);
        const auto where = locateVersionResource(r, 0x09);
        ASSERT_TRUE(where);
        const std::vector<ResourceEntry> listed = listResources(r, versions);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].type, RT_VERSION);
        EXPECT_EQ(listed[0].offset, where->offset);
        EXPECT_EQ(listed[0].size, where->size);
        EXPECT_TRUE(listResources(r, groupIcons).empty());
    }
}

TEST(VersionResource, FilesWithoutAVersionResourceHaveNone) {
    PeSpec lx;
    lx.newSignature = "LX";
    lx.versions = {{0x0409, sampleInfo()}};
    LeSpec leOther;
    leOther.signature = "LX";
    leOther.version = sampleInfo();
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"NE", ne(std::nullopt)},
        {"PE32", pe({})},
        {"PE32+", pe({}, true)},
        {"LE", le(std::nullopt)},
        {"DOS", dosFile()},
        {"MZ stub only", mzStub()},
        {"LX new header", peFile(lx)},
        {"LX linear header", leFile(leOther)},
        {"empty", Bytes{}},
        {"MZ alone", Bytes{}.text("MZ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(locateVersionResource(readerOf(c.file), 0x09));
    }
}

TEST(VersionResource, PeLanguageChoiceFollowsTheInterfaceLanguage) {
    // Each version carries its language id as its file version, to tell them apart.
    auto versionFor = [](uint16_t lang) {
        VersionInfo v;
        v.fileVersionMS = lang;
        return v;
    };
    const struct {
        std::vector<uint16_t> languages;
        uint16_t preferred;
        uint16_t chosen;
    } cases[] = {
        {{0x0409, 0x0407}, 0x07, 0x0407},         // German interface picks German
        {{0x0407, 0x0409}, 0x09, 0x0409},         // English interface picks English
        {{0x0409, 0x0807}, 0x07, 0x0807},         // any German sub-language counts
        {{0x0407, 0x0809}, 0x09, 0x0809},         // so does British English
        {{0x040C, 0x0000, 0x0409}, 0x07, 0x0000}, // neutral before US English
        {{0x040C, 0x0409}, 0x07, 0x0409},         // US English before the first
        {{0x040C, 0x0410}, 0x07, 0x040C},         // else the first in the file
        {{0x0410, 0x0C07}, 0x09, 0x0410},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "preferred " << c.preferred << " chosen " << c.chosen);
        std::vector<std::pair<uint16_t, VersionInfo>> versions;
        for (uint16_t lang : c.languages)
            versions.emplace_back(lang, versionFor(lang));
        for (bool plus : {false, true}) {
            const auto fixed = query(blockOf(pe(versions, plus), c.preferred), "\\");
            ASSERT_TRUE(fixed);
            EXPECT_EQ(u32At(*fixed, 8), c.chosen);
        }
    }
}

TEST(VersionResource, QueriesWalkPathsWithoutRegardToCase) {
    const std::vector<uint8_t> block = versionBlock16(sampleInfo()).data;
    const struct {
        const char* path;
        std::optional<QByteArray> value;
    } cases[] = {
        {"\\stringfileinfo\\040904e4\\companyname", QByteArray("Sample Corp", 12)}, // with its NUL
        {"\\StringFileInfo\\040904E4\\FileDescription", QByteArray("Sample Library", 15)},
        {"\\STRINGFILEINFO\\040704E4\\INTERNALNAME", QByteArray("SAMPLE", 7)},
        {"\\varfileinfo\\TRANSLATION", QByteArray("\x09\x04\xE4\x04\x07\x04\xE4\x04", 8)},
        {"\\StringFileInfo", QByteArray()}, // a node without a value of its own
        {"\\StringFileInfo\\040904E4\\InternalName", std::nullopt},
        {"\\StringFileInfo\\041104E4\\FileDescription", std::nullopt},
        {"\\StringFileInfo\\040904E4\\FileDescription\\More", std::nullopt},
        {"\\Translation", std::nullopt}, // not a child of the root
        {"\\VarFileInfo\\Translatio", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(query(block, c.path), c.value);
    }
}

TEST(VersionResource, QueriesOfACutBlockStayInsideIt) {
    const std::vector<uint8_t> full = versionBlock16(sampleInfo()).data;
    const QString paths[] = {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904E4\\CompanyName",
                             "\\StringFileInfo\\040704E4\\InternalName"};
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        // A buffer of exactly the cut size, so that a read past it is a read past the buffer.
        const std::vector<uint8_t> block(full.begin(), full.begin() + std::ptrdiff_t(cut));
        for (const QString& path : paths) {
            const void* value = nullptr;
            uint32_t len = 0;
            if (!queryVersionValue(block.data(), uint32_t(cut), path, &value, &len)) continue;
            const auto* p = static_cast<const uint8_t*>(value);
            ASSERT_GE(p, block.data());
            ASSERT_LE(p + len, block.data() + cut) << "cut " << cut;
        }
    }
    // The whole block answers every path.
    for (const QString& path : paths)
        EXPECT_TRUE(query(full, path));
}

TEST(VersionResource, DamagedFilesGiveNoResourceOrAShorterOne) {
    const VersionInfo info = sampleInfo();
    const Bytes goodNe = ne(info), goodPe = pe({{0x0409, info}}), goodLe = le(info);
    const size_t neTable = kNeHeaderOffset + readerOf(goodNe).u16le(kNeHeaderOffset + 0x24);
    const size_t rsrc = kPeRsrcOffset;
    const size_t leRes = readerOf(goodLe).u32le(kLeHeaderOffset + 0xB8);
    const size_t full = versionBlock16(info).size();

    enum Outcome { None, Same, Shorter };
    const struct {
        const char* name;
        Bytes file;
        Outcome outcome;
    } cases[] = {
        {"NE alignment shift 17", Bytes(goodNe).putU16le(neTable, 17), None},
        {"NE table without end",
         [] {
             NeSpec s;
             s.version = sampleInfo();
             s.noResourceTableEnd = true;
             return neFile(s);
         }(),
         None},
        {"NE resource past the end", Bytes(goodNe).putU16le(neTable + 10, 0xFFFF), None},
        {"NE resource length 0", Bytes(goodNe).putU16le(neTable + 12, 0), None},
        {"NE huge resource count", Bytes(goodNe).putU16le(neTable + 4, 0xFFFF), None},
        {"NE table offset past the end", Bytes(goodNe).putU16le(kNeHeaderOffset + 0x24, 0xFFF0), None},
        {"NE resource length short", Bytes(goodNe).putU16le(neTable + 12, 2), Shorter},
        {"PE root entry points to the root", Bytes(goodPe).putU32le(rsrc + 0x14, 0x80000000u), None},
        {"PE language entry is a fourth level", Bytes(goodPe).putU32le(rsrc + 0x44, 0x80000018u), None},
        {"PE name entry loops to the type level", Bytes(goodPe).putU32le(rsrc + 0x2C, 0x80000018u), None},
        {"PE huge root count", Bytes(goodPe).putU16le(rsrc + 14, 0xFFFF), Same},
        {"PE huge language count", Bytes(goodPe).putU16le(rsrc + 0x3E, 0xFFFF), Same},
        {"PE huge section count", Bytes(goodPe).putU16le(0x40 + 6, 0xFFFF), Same},
        {"PE data past the end", Bytes(goodPe).putU32le(rsrc + 0x48, 0x7FFFFFF0u), None},
        {"PE data size 0", Bytes(goodPe).putU32le(rsrc + 0x4C, 0), None},
        {"PE data size huge", Bytes(goodPe).putU32le(rsrc + 0x4C, 0xFFFFFFF0u), Same},
        {"PE resource directory outside sections", Bytes(goodPe).putU32le(0xC8, 0x9000), None},
        {"PE unknown optional header", Bytes(goodPe).putU16le(0x58, 0x107), None},
        {"PE cut inside the tree", goodPe.truncated(rsrc + 0x30), None},
        {"LE resource past the end", Bytes(goodLe).putU32le(kLeHeaderOffset + 0xB8, 0x7FFFFFF0u), None},
        {"LE resource size 0", Bytes(goodLe).putU32le(kLeHeaderOffset + 0xBC, 0), None},
        {"LE data size 0", Bytes(goodLe).putU32le(leRes + 8, 0), None},
        {"LE not a version resource", Bytes(goodLe).putU16le(leRes + 1, 6), None},
        {"LE resource size short", Bytes(goodLe).putU32le(kLeHeaderOffset + 0xBC, 12 + 40), Shorter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> block = blockOf(c.file);
        switch (c.outcome) {
        case None:
            EXPECT_TRUE(block.empty());
            break;
        case Same:
            EXPECT_EQ(block.size(), full);
            EXPECT_TRUE(query(block, "\\StringFileInfo\\040704E4\\InternalName"));
            break;
        case Shorter:
            ASSERT_FALSE(block.empty());
            EXPECT_LT(block.size(), full);
            EXPECT_EQ(size_t(block[0] | block[1] << 8), block.size()); // says its own length
            EXPECT_TRUE(query(block, "\\"));
            break;
        }
    }
}

// Sections that meet: the first one's raw data ends exactly where the second one's
// virtual address begins, so an RVA at that point belongs to the second section alone,
// whether it names the resource table or the data of the version.
TEST(VersionResource, AnRvaWhereASectionEndsLiesInTheNextSection) {
    const VersionInfo info = sampleInfo();
    const Bytes filler = Bytes().fixed("", 0x1000, '\xEE');
    // The whole tree in the second section.
    const Bytes tree = peResourceSection({{16, 1, 0x0409, versionBlock32(info)}}, 0x2000);
    const Bytes treeSecond = peFileWithSections({{".data", 0x1000, filler}, {".rsrc", 0x2000, tree}}, 0x2000,
                                                uint32_t(tree.size()));
    // The tree in the first section, filling it, and the version's data at the start of
    // the second: the data entry (at 72, after three directories of one entry) names 0x2000.
    Bytes firstTree = peResourceSection({{16, 1, 0x0409, versionBlock32(info)}}, 0x1000);
    firstTree.putU32le(72, 0x2000);
    firstTree = firstTree.truncated(0x200).padTo(0x1000);
    const Bytes dataSecond = peFileWithSections(
        {{".rsrc", 0x1000, firstTree}, {".data", 0x2000, versionBlock32(info)}}, 0x1000, 0x1000);
    for (const auto& [name, file] :
         {std::pair{"resource table", treeSecond}, std::pair{"version data", dataSecond}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(blockOf(file), versionBlock16(info).data);
    }
}

TEST(VersionResource, LeOffsetFromTheLinearHeaderIsAccepted) {
    Bytes file = le(sampleInfo());
    const uint32_t absolute = readerOf(file).u32le(kLeHeaderOffset + 0xB8);
    file.putU32le(kLeHeaderOffset + 0xB8, absolute - kLeHeaderOffset);
    EXPECT_EQ(blockOf(file), versionBlock16(sampleInfo()).data);
}

TEST(VersionResource, DamagedBlocksConvertToAShorterBlockOrNone) {
    const VersionInfo info = sampleInfo();
    const Bytes good16 = versionBlock16(info), good32 = versionBlock32(info);
    // The 32-bit layout: root header 6, key "VS_VERSION_INFO" 32, padding 2 -> fixed part at
    // 40, 52 bytes, so the first child (StringFileInfo) starts at 92.
    const size_t firstChild = 92;
    ASSERT_EQ(readerOf(good32).u32le(40), 0xFEEF04BDu);

    enum Outcome { Empty, RootOnly, Shorter };
    const struct {
        const char* name;
        Bytes block;
        bool wide;
        Outcome outcome;
    } cases[] = {
        {"16-bit root length 0", Bytes(good16).putU16le(0, 0), false, Empty},
        {"16-bit root longer than the data", Bytes(good16).putU16le(0, 0xFFFF), false, Shorter},
        {"16-bit block cut", good16.truncated(good16.size() - 10), false, Shorter},
        {"32-bit root length below its header", Bytes(good32).putU16le(0, 5), true, Empty},
        {"32-bit root key without end", good32.truncated(20), true, Empty},
        {"32-bit child length 0", Bytes(good32).putU16le(firstChild, 0), true, RootOnly},
        {"32-bit child longer than its parent", Bytes(good32).putU16le(firstChild, 0xFFF0), true, RootOnly},
        {"32-bit root length odd", Bytes(good32).putU16le(0, uint16_t(good32.size() - 1)), true, Shorter},
        {"32-bit child length odd", Bytes(good32).putU16le(firstChild, 7), true, RootOnly},
        {"32-bit string value length huge", Bytes(good32).putU16le(firstChild + 2, 0x7FFF), true,
         Shorter}, // StringFileInfo's own value
        {"32-bit block cut", good32.truncated(good32.size() - 6), true, Shorter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> block = sixteenBitVersionBlock(readerOf(c.block), c.wide);
        if (c.outcome == Empty) {
            EXPECT_TRUE(block.empty());
            continue;
        }
        ASSERT_GE(block.size(), 4u);
        EXPECT_LE(block.size(), good16.size());
        EXPECT_EQ(size_t(block[0] | block[1] << 8), block.size());
        const auto fixed = query(block, "\\");
        ASSERT_TRUE(fixed);
        EXPECT_EQ(fixed->size(), 52);
        if (c.outcome == RootOnly) {
            EXPECT_FALSE(query(block, "\\StringFileInfo"));
            EXPECT_FALSE(query(block, "\\VarFileInfo\\Translation"));
        }
    }
}

TEST(VersionResource, ThirtyTwoBitBlockWithSeveralTablesConverts) {
    VersionInfo info = sampleInfo();
    info.tables.push_back({"041104E4", {{"Comments", ""}, {"ProductName", "X"}}});
    info.translations.push_back({0x0411, 932});
    const std::vector<uint8_t> block = sixteenBitVersionBlock(readerOf(versionBlock32(info)), true);
    EXPECT_EQ(block, versionBlock16(info).data);
    EXPECT_EQ(query(block, "\\StringFileInfo\\041104E4\\Comments"), QByteArray("", 1));
    EXPECT_EQ(query(block, "\\StringFileInfo\\041104E4\\ProductName"), QByteArray("X", 2));
    EXPECT_EQ(query(block, "\\VarFileInfo\\Translation")->size(), 12);
    // A 16-bit block handed in as 32-bit (old linkers put them into PE files) is kept.
    EXPECT_EQ(sixteenBitVersionBlock(readerOf(versionBlock16(info)), true), versionBlock16(info).data);
}
