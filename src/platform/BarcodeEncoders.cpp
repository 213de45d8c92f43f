/*
 * Turns a value into barcode geometry: EncodeLinear has zint lay out a linear code as vector
 * rectangles and strings, then copies the dark rectangles and the unrotated texts into a
 * LinearSymbol. EncodeQR has libqrencode build a QR matrix and copies its module colours into a
 * QRSymbol. Each zint or libqrencode object is held by a unique_ptr with its library's free
 * function, so every throw path releases it, and each failure becomes an Exception carrying the
 * library's message or errno text.
 */
#include "platform/BarcodeEncoders.h"

#include <qrencode.h>
#include <zint.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "base/Exception.h"

namespace zqrp::platform {

namespace {

// Upper bound for the aMinVersion check in EncodeQR.
constexpr int kQRMaxVersion = 40;

struct ZintDelete {
  void operator()(zint_symbol* aSymbol) const { ZBarcode_Delete(aSymbol); }
};
struct QRcodeFree {
  void operator()(QRcode* aCode) const { QRcode_free(aCode); }
};

// Maps each LinearSymbology to its zint constant; the throw after the switch is reached only for a
// value outside the enum's listed members, such as one cast from an int.
int ZintSymbology(LinearSymbology aSymbology) {
  switch (aSymbology) {
    case LinearSymbology::kEan:
      return BARCODE_EANX;
    case LinearSymbology::kUpcA:
      return BARCODE_UPCA;
    case LinearSymbology::kUpcE:
      return BARCODE_UPCE;
    case LinearSymbology::kCode39:
      return BARCODE_CODE39;
    case LinearSymbology::kCode128:
      return BARCODE_CODE128;
    case LinearSymbology::kInterleaved2Of5:
      return BARCODE_C25INTER;
  }
  throw Exception("Unknown linear barcode type " + std::to_string(static_cast<int>(aSymbology)));
}

// Zint's halign of 1 gives left and 2 gives right; any other value, including 0, gives centred.
TextAlign AlignOf(int aZintAlign) {
  switch (aZintAlign) {
    case 1:
      return TextAlign::kLeft;
    case 2:
      return TextAlign::kRight;
    default:
      return TextAlign::kCentre;
  }
}

}  // namespace

LinearSymbol EncodeLinear(LinearSymbology aSymbology, const std::string& aValue,
                          const LinearOptions& aOptions) {
  const std::unique_ptr<zint_symbol, ZintDelete> symbol(ZBarcode_Create());
  if (!symbol) throw Exception("Barcode [" + aValue + "]: out of memory");
  symbol->symbology = ZintSymbology(aSymbology);
  symbol->input_mode = UNICODE_MODE;
  symbol->scale = 0.5f;  // vector units of one module
  symbol->show_hrt = aOptions.humanReadableText ? 1 : 0;
  // Only when tall guard bars are off is guard_descent zeroed; otherwise zint's own default is
  // kept.
  if (!aOptions.tallGuardBars) symbol->guard_descent = 0;
  if (aOptions.bearerBars) {
    symbol->output_options |= BARCODE_BIND;
    symbol->border_width = 1;
  }
  symbol->output_options |= aOptions.quietZones ? BARCODE_QUIET_ZONES : BARCODE_NO_QUIET_ZONES;
  // The check-character flag reaches zint only for Code 39 and Interleaved 2 of 5; for the other
  // symbologies it is ignored.
  if (aOptions.checkCharacter &&
      (aSymbology == LinearSymbology::kCode39 || aSymbology == LinearSymbology::kInterleaved2Of5)) {
    symbol->option_2 = 1;
  }
  // The length is passed to zint as an int, so longer values are refused before the cast could
  // wrap.
  if (aValue.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw Exception("Barcode value too long");
  }
  const int status = ZBarcode_Encode_and_Buffer_Vector(
      symbol.get(), reinterpret_cast<const unsigned char*>(aValue.data()),
      static_cast<int>(aValue.size()), 0);
  // Statuses below ZINT_ERROR are warnings and still produce a symbol; a missing vector is treated
  // as failure too.
  if (status >= ZINT_ERROR || !symbol->vector) {
    throw Exception("Barcode [" + aValue + "]: " + symbol->errtxt);
  }

  LinearSymbol result;
  result.width = symbol->vector->width;
  result.height = symbol->vector->height;
  for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next) {
    // Only rectangles whose colour is -1 are kept as bars; rectangles of any other colour are
    // skipped.
    if (rect->colour == -1) result.bars.push_back({rect->x, rect->y, rect->width, rect->height});
  }
  for (const zint_vector_string* text = symbol->vector->strings; text; text = text->next) {
    // Rotated strings and strings without text are dropped, so only horizontal labels reach the
    // result.
    if (text->rotation != 0 || !text->text) continue;
    result.texts.push_back({text->x, text->y, text->fsize, text->width, AlignOf(text->halign),
                            reinterpret_cast<const char*>(text->text)});
  }
  return result;
}

QRSymbol EncodeQR(std::string_view aBytes, int aMinVersion) {
  if (aMinVersion < 1 || aMinVersion > kQRMaxVersion) {
    throw Exception("QR code version " + std::to_string(aMinVersion) + " out of range 1-" +
                    std::to_string(kQRMaxVersion));
  }
  // An empty value is refused here rather than handed to the encoder.
  if (aBytes.empty()) throw Exception("QR code value empty");
  const auto tooLong = [&] {
    return Exception("QR code value too long: " + std::to_string(aBytes.size()) + " bytes");
  };
  if (aBytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw tooLong();
  // errno is cleared first so that the value read after a null result comes from this call,
  // letting ERANGE be told apart from other failures.
  errno = 0;
  const std::unique_ptr<QRcode, QRcodeFree> code(QRcode_encodeData(
      static_cast<int>(aBytes.size()), reinterpret_cast<const unsigned char*>(aBytes.data()),
      aMinVersion, QR_ECLEVEL_M));
  if (!code) {
    // ERANGE is reported as too long, with the byte count; any other errno is reported through
    // strerror.
    if (errno == ERANGE) throw tooLong();
    throw Exception(std::string("QR code: ") + std::strerror(errno));
  }
  QRSymbol result;
  result.version = code->version;
  result.modules = code->width;
  // The count is computed in size_t; for version 40 the width is 177, giving 31329 modules.
  const auto count = static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
  result.dark.resize(count);
  // Only the lowest bit of each libqrencode byte is kept, which gives the 1 or 0 stored in dark.
  for (std::size_t i = 0; i < count; ++i) result.dark[i] = code->data[i] & 1;
  return result;
}

}  // namespace zqrp::platform
