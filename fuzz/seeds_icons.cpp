// Seeds for the icons target: NE, PE32 and PE32+ modules with icon groups of every depth
// and a PNG entry, named groups and a missing RT_ICON, .ICO files, and the raw images.
#include "fuzz/Seeds.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/IconBuilder.h"

namespace {

fixture::DibSpec dib(uint16_t bits, uint32_t side) {
    fixture::DibSpec s;
    s.width = s.height = side;
    s.bits = bits;
    s.pixel = [bits](uint32_t x, uint32_t y) {
        return bits <= 8 ? (x + y) % (1u << bits) : (x * 9) << 16 | (y * 7) << 8 | ((x ^ y) << 24);
    };
    s.masked = [](uint32_t x, uint32_t y) { return (x + y) % 5 == 0; };
    return s;
}

} // namespace

SeedList iconsSeeds() {
    using namespace fixture;
    const auto png = [](uint32_t x, uint32_t y) { return 0xFF000000u | (x * 16) << 16 | (y * 16) << 8; };
    const std::vector<IconImage> depths = {dibEntry(dib(1, 16)), dibEntry(dib(4, 32)), dibEntry(dib(8, 32))};
    const std::vector<IconImage> rich = {dibEntry(dib(24, 16)), dibEntry(dib(32, 32)), pngEntry(16, 16, png)};
    const std::vector<IconImage> odd = {dibEntry(dib(4, 13)), dibEntry(dib(1, 7))};

    NeSpec ne;
    ne.resources = iconResources({depths, odd});
    NeSpec neVersion = ne;
    neVersion.version = VersionInfo{};
    PeSpec pe;
    pe.resources = iconResources({depths, rich});
    PeSpec pe64 = pe;
    pe64.pe32plus = true;

    // Named groups, and a group whose second entry names an RT_ICON the module lacks.
    NeSpec named;
    named.resources = iconResources({depths});
    named.resources[0].id = 0;
    named.resources[0].name = "../MAIN";
    named.resources.push_back({14, 2, 0, iconGroup(odd, 40), ""});
    named.resources.push_back({3, 40, 0, odd[0].data});
    PeSpec peNamed;
    peNamed.resources = named.resources;

    DibSpec noMask = dib(8, 16);
    noMask.withMask = false;

    return {
        {"ne_icons.dll", neFile(ne)},
        {"ne_icons_version.dll", neFile(neVersion)},
        {"pe32_icons.dll", peFile(pe)},
        {"pe32plus_icons.dll", peFile(pe64)},
        {"ne_named_groups.dll", neFile(named)},
        {"pe32_named_groups.dll", peFile(peNamed)},
        {"depths.ico", icoFile(depths)},
        {"rich.ico", icoFile(rich)},
        {"odd.ico", icoFile(odd)},
        {"dib32.bin", iconDib(dib(32, 16))},
        {"dib8_no_mask.bin", iconDib(noMask)},
        {"image.png", pngImage(8, 8, png)},
        {"group.bin", iconGroup(rich, 1)},
    };
}
