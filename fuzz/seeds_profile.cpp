// Seed INI files for the profile fuzz target, made in code: both line ends, comments,
// duplicate sections and keys, odd lines and a file without a final line end.
#include "fuzz/Seeds.h"

SeedList profileSeeds() {
    SeedList seeds;
    fixture::Bytes crlf;
    crlf.text("; Quillmar settings\r\n[Quillmar]\r\nVersion= 2.31\r\nAppPath=C:\\QUILLMAR\r\n"
              "LastUsed=03-07-2024,21:05:09 [41]\r\nBeep=OFF\r\n\r\n[intl]\r\nsLanguage=deu\r\n"
              "sThousand=.\r\nsDecimal=,\r\n");
    seeds.push_back({"crlf.ini", crlf});

    fixture::Bytes lf;
    lf.text("[fonts]\nArial (TrueType)=ARIAL.TTF\n[intl]\nsShortDate=dd.MM.yyyy\nsTimeFormat=HH:mm:ss\n");
    seeds.push_back({"lf.ini", lf});

    fixture::Bytes duplicates;
    duplicates.text("[A]\r\nk=1\r\nK=2\r\n[a]\r\nk=3\r\nn=4\r\n[ A ]\r\n  k  =  5  \r\n");
    seeds.push_back({"duplicates.ini", duplicates});

    fixture::Bytes odd;
    odd.text("top=before any section\n[unclosed\nnoequals\n;[A]\n[A]trailing\n=empty key\nk==\n")
        .u8(0xE4)
        .text("=\xFC\n")
        .u8(0)
        .text("\n\r\r\n[B]\rk=lone carriage return\n");
    seeds.push_back({"odd.ini", odd});

    fixture::Bytes noFinalEnd;
    noFinalEnd.text("[Quillmar]\r\nBeep=off");
    seeds.push_back({"no-final-line-end.ini", noFinalEnd});

    seeds.push_back({"empty.ini", fixture::Bytes{}});
    return seeds;
}
