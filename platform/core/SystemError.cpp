#include "platform/core/SystemError.h"

#include <cerrno>

namespace platform {

namespace {

struct ErrorText {
    int error;
    const char16_t *text;
};

constexpr ErrorText kErrorTexts[] = {
    {ENOSPC, u"disken är full"},
    {EDQUOT, u"ditt utrymme på disken är förbrukat"},
    {EFBIG, u"filen blir för stor för disken"},
    {EACCES, u"behörighet saknas"},
    {EPERM, u"åtgärden är inte tillåten"},
    {EROFS, u"disken är skrivskyddad"},
    {ENOENT, u"filen eller mappen finns inte"},
    {ENOTDIR, u"en del av sökvägen är ingen mapp"},
    {EISDIR, u"det finns en mapp med det namnet"},
    {EEXIST, u"filen finns redan"},
    {EIO, u"fel vid läsning från eller skrivning till disken"},
    {ENAMETOOLONG, u"namnet är för långt"},
    {EBUSY, u"filen används av ett annat program"},
    {ETXTBSY, u"filen används av ett annat program"},
    {EXDEV, u"filen kan inte flyttas till en annan disk"},
    {EMFILE, u"för många öppna filer"},
    {ENFILE, u"för många öppna filer"},
    {ENOMEM, u"minnet räcker inte"},
    {ELOOP, u"för många symboliska länkar i sökvägen"},
    {ENODEV, u"disken finns inte"},
    {ENXIO, u"disken finns inte"},
    {ESTALE, u"nätverksdisken svarar inte"},
};

} // namespace

QString SwedishSystemError(int error)
{
    for (const ErrorText &e : kErrorTexts) {
        if (e.error == error)
            return QString::fromUtf16(e.text);
    }
    return QStringLiteral("systemfel %1").arg(error);
}

} // namespace platform
