// Seed user.reg files for the user.reg target, made in code: a prefix's file as Wine writes
// it with overrides of every value type and escape, continued hex values, CR LF line
// ends, the key twice, a file without its header, garbage and an empty file.
#include "fuzz/Seeds.h"
#include "tests/fixtures/TextBuilder.h"

SeedList userregSeeds() {
    SeedList seeds;
    const std::vector<std::string> overrides = {
        R"(@="default")",
        R"("*B\xe4r"="builtin")",
        R"("bin"=hex:00,11,22,33,44,55,66,77,88,99,00,11,22,33,44,55,66,77,88,99,00,11,22,\)",
        "  33,44,55,66,77,88,99,00,11,22,33,44,55,66,77,88,99,00,11,22,33,44,55,66,77,\\",
        "  88,99",
        R"("c\1d\nq"="y")",
        R"("comctl32"="native,builtin")",
        R"("dw"=dword:00000005)",
        R"("ex"=str(2):"n,b")",
        R"("msxml3"="")",
        R"("q\"x\\y"="")",
        R"("tab"="a\tb")",
        R"("winex11.drv"="builtin")",
        R"("\x00e4b"="x")",
        R"("\x4e2da"="native")",
        R"("\xd83d\xde001"="z")",
    };
    seeds.push_back({"wine.reg", fixture::userReg({
                                     {"Control Panel\\\\Desktop", {R"("FontSmoothing"="2")"}},
                                     {"Software\\\\Wine\\\\AppDefaults\\\\game.exe\\\\DllOverrides",
                                      {R"("d3d9"="native")"}},
                                     {fixture::kDllOverridesKey, overrides},
                                     {"Software\\\\Wine\\\\Drivers", {R"("Audio"="pulse")"}},
                                 })});

    fixture::Bytes crlf;
    for (const uint8_t byte : fixture::userReg({{fixture::kDllOverridesKey, {R"("ole32"="native")"}},
                                                {"software\\\\wine\\\\dlloverrides", {R"("*d3d9.dll"="b")"}}})
                                  .data) {
        if (byte == '\n') crlf.u8('\r');
        crlf.u8(byte);
    }
    seeds.push_back({"crlf-twice.reg", crlf});

    fixture::Bytes noHeader;
    noHeader.text("REGEDIT4\n\n[Software\\\\Wine\\\\DllOverrides] 1\n\"x\"=\"native\"\n");
    seeds.push_back({"no-header.reg", noHeader});

    fixture::Bytes garbage = fixture::userReg({});
    garbage.text("[Software\\\\Wine\\\\DllOverrides] 1\n\"open=\"native\"\n\"one\"=\"n\n")
        .u8(0)
        .u8(0xFF)
        .text("\"\xC3\"=\"\x80\"\n\\\n[never closed\n\"after\"=\"b\"\n\"last\"=\"unterminated");
    seeds.push_back({"garbage.reg", garbage});

    seeds.push_back({"empty.reg", fixture::Bytes{}});
    return seeds;
}
