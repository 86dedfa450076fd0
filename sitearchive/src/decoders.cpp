/*
 * Builds decoder and keyboard product descriptions and stores or loads the records they add to the
 * remote-access base. Each family method first calls its base class and then handles its own
 * records, so the data of the base comes first in both archive and stream. Constructors set the
 * starting values, and a later read can replace them. The two line classes add a last step after
 * the read that corrects the administration record for certain model codes.
 */
#include "decoders.h"

#include "z8archive.h"
#include "z8stream.h"

namespace Orno {

using VideoCodec = Z8ProductInfoCaps::VideoCodecInfo::Codec;
using AudioCodec = Z8ProductInfoCaps::AudioCodecInfo::Codec;

// ---- function record ----------------------------------------------------------

Z8FunctionCaps::~Z8FunctionCaps() = default;

// The number is stored with all 32 bits, so values such as 1024 or 999, which the models below
// use, survive in both forms.
void Z8FunctionCaps::writeArchive(Z8Archive& a) const { a.writeUInt32(1, value1); }

void Z8FunctionCaps::readArchive(Z8Archive& a) { a.readUInt32(1, value1); }

void Z8FunctionCaps::writeStream(Z8Stream& s) const { s.writeU32(value1); }

void Z8FunctionCaps::readStream(Z8Stream& s) { value1 = s.readU32(); }

// Sets only the fields from flag1 to value8. set9, flag10 and value11 to value14 keep what the
// record already held.
void setBasicAdminValues(Z8ProductInfoCaps::RemoteAdminCaps& admin) {
  admin.flag1 = false;
  admin.value2 = 2;
  admin.flag3 = false;
  admin.flag4 = true;
  admin.flag5 = admin.flag6 = false;
  admin.value7 = admin.value8 = 0;
}

void correctBasicAdminValues(Z8ProductInfoCaps::RemoteAdminCaps& admin) {
  // Only level 0 is replaced; a level of 1 or 3 read from the data stays. flag4 ends up true in
  // every case, even if the data said false.
  if (admin.value2 == 0) admin.value2 = 2;
  if (!admin.flag4) admin.flag4 = true;
}

// ---- decoder ----------------------------------------------------------------

Z8ProductInfo_VideoDecoder::Z8ProductInfo_VideoDecoder(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_RemoteAccessable(TypeVideoDecoder, 1, kRootCode, oem, name) {}

Z8ProductInfo_VideoDecoder::~Z8ProductInfo_VideoDecoder() = default;

void Z8ProductInfo_VideoDecoder::writeFamilyArchive(Z8Archive& a) const {
  Z8ProductInfo_RemoteAccessable::writeFamilyArchive(a);
  a.writeObject(ItemVideoCodecs, videoCodecs);
  a.writeObject(ItemAudioCodecs, audioCodecs);
  a.writeObject(ItemFunctionCaps, functionCaps);
  a.writeObject(ItemRemoteAdminCaps, remoteAdminCaps);
}

void Z8ProductInfo_VideoDecoder::writeFamilyStream(Z8Stream& s) const {
  // The stream has no ids, so this order is the format: base, video codecs, audio codecs, function
  // record, administration record. readFamilyStream has to follow it step by step.
  Z8ProductInfo_RemoteAccessable::writeFamilyStream(s);
  videoCodecs.writeStream(s);
  audioCodecs.writeStream(s);
  functionCaps.writeStream(s);
  remoteAdminCaps.writeStream(s);
}

void Z8ProductInfo_VideoDecoder::readFamilyArchive(Z8Archive& a) {
  Z8ProductInfo_RemoteAccessable::readFamilyArchive(a);
  // Records are looked up by item id here, so these ids must be the ones used in
  // writeFamilyArchive.
  a.readObject(ItemVideoCodecs, videoCodecs);
  a.readObject(ItemAudioCodecs, audioCodecs);
  a.readObject(ItemFunctionCaps, functionCaps);
  a.readObject(ItemRemoteAdminCaps, remoteAdminCaps);
}

void Z8ProductInfo_VideoDecoder::readFamilyStream(Z8Stream& s) {
  Z8ProductInfo_RemoteAccessable::readFamilyStream(s);
  videoCodecs.readStream(s);
  audioCodecs.readStream(s);
  functionCaps.readStream(s);
  remoteAdminCaps.readStream(s);
}

// ---- keyboard ---------------------------------------------------------------

Z8ProductInfo_Keyboard::Z8ProductInfo_Keyboard(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_RemoteAccessable(TypeKeyboard, 1, kRootCode, oem, name) {
  // These values are set after the base constructor has run and serve as the starting state for a
  // keyboard that is never read from data.
  remoteAccessableCaps.flag2 = true;
  remoteAccessableCaps.flag5 = true;
  setBasicAdminValues(remoteAdminCaps);
}

Z8ProductInfo_Keyboard::~Z8ProductInfo_Keyboard() = default;

void Z8ProductInfo_Keyboard::writeFamilyArchive(Z8Archive& a) const {
  Z8ProductInfo_RemoteAccessable::writeFamilyArchive(a);
  // The keyboard numbers its items separately from the decoder: 0x3C is the function record here
  // but the video codecs there. Data of one class therefore cannot be read as the other.
  a.writeObject(ItemFunctionCaps, functionCaps);
  a.writeObject(ItemRemoteAdminCaps, remoteAdminCaps);
}

void Z8ProductInfo_Keyboard::writeFamilyStream(Z8Stream& s) const {
  Z8ProductInfo_RemoteAccessable::writeFamilyStream(s);
  functionCaps.writeStream(s);
  remoteAdminCaps.writeStream(s);
}

void Z8ProductInfo_Keyboard::readFamilyArchive(Z8Archive& a) {
  Z8ProductInfo_RemoteAccessable::readFamilyArchive(a);
  a.readObject(ItemFunctionCaps, functionCaps);
  a.readObject(ItemRemoteAdminCaps, remoteAdminCaps);
}

void Z8ProductInfo_Keyboard::readFamilyStream(Z8Stream& s) {
  // The base has to consume its part first, or the function record would be read from the wrong
  // position.
  Z8ProductInfo_RemoteAccessable::readFamilyStream(s);
  functionCaps.readStream(s);
  remoteAdminCaps.readStream(s);
}

// ---- TUXVEN -----------------------------------------------------------------

Z8ProductInfo_TUXVEN::Z8ProductInfo_TUXVEN(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_VideoDecoder(oem, name) {}

Z8ProductInfo_TUXVEN::Z8ProductInfo_TUXVEN(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_VideoDecoder(oem, name) {
  // The base constructor is given only the root code 70000; the code of the model itself is added
  // here.
  modelCodes.push_back(modelCode);
  auto& access = remoteAccessableCaps;
  // All fourteen flags are assigned here and in the next two lines, so the result does not depend
  // on what the base constructor left in them.
  access.flag1 = access.flag2 = access.flag5 = access.flag11 = true;
  access.flag3 = access.flag4 = access.flag6 = access.flag7 = access.flag8 = access.flag9 = false;
  access.flag10 = access.flag12 = access.flag13 = access.flag14 = false;
  characterSetCaps.characterSet = 0;
  // The set orders the codecs by number. Codecs 3 and 4 have flag3 set, codec 1 does not.
  videoCodecs.codecs = {VideoCodec(1, false), VideoCodec(3, true), VideoCodec(4, true)};
  audioCodecs.codecs = {AudioCodec(1)};
  // Besides these values, a model gets its function value below: 1 for code 70001, 1024 for 70002
  // and 0 for any other code.
  setBasicAdminValues(remoteAdminCaps);
  // The models' function values.
  functionCaps.value1 = modelCode == 70001 ? 1 : modelCode == 70002 ? 1024 : 0;
}

Z8ProductInfo_TUXVEN::~Z8ProductInfo_TUXVEN() = default;

void Z8ProductInfo_TUXVEN::afterRead() {
  // Only the two known models are corrected. A plain decoder created for the root code keeps the
  // administration values exactly as they were read.
  const std::uint32_t code = modelCode();
  if (code == 70001 || code == 70002) correctBasicAdminValues(remoteAdminCaps);
}

void Z8ProductInfo_TUXVEN::readFamilyArchive(Z8Archive& a) {
  Z8ProductInfo_VideoDecoder::readFamilyArchive(a);
  // The correction must follow the base read, which fills remoteAdminCaps; done earlier, it would
  // be overwritten by the data.
  afterRead();
}

void Z8ProductInfo_TUXVEN::readFamilyStream(Z8Stream& s) {
  Z8ProductInfo_VideoDecoder::readFamilyStream(s);
  // The stream path ends with the same step, so a model gets the same corrected values from either
  // form.
  afterRead();
}

// ---- NESPOL -----------------------------------------------------------------

Z8ProductInfo_NESPOL::Z8ProductInfo_NESPOL(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_Keyboard(oem, name) {
  modelCodes.push_back(kModelCode);
}

Z8ProductInfo_NESPOL::~Z8ProductInfo_NESPOL() = default;

void Z8ProductInfo_NESPOL::afterRead() {
  // Corrects the administration record only when the model code is 80001, for example turning a
  // level of 0 into 2.
  if (modelCode() == kModelCode) correctBasicAdminValues(remoteAdminCaps);
}

void Z8ProductInfo_NESPOL::readFamilyArchive(Z8Archive& a) {
  Z8ProductInfo_Keyboard::readFamilyArchive(a);
  // Runs after the keyboard's records are loaded, since it changes the administration record that
  // was just read.
  afterRead();
}

void Z8ProductInfo_NESPOL::readFamilyStream(Z8Stream& s) {
  Z8ProductInfo_Keyboard::readFamilyStream(s);
  afterRead();
}

Z8ProductInfo_NESPOL_M01::Z8ProductInfo_NESPOL_M01(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_NESPOL(oem, name) {
  // The keyboard line itself leaves this number at 0. It is a starting value, which a read of the
  // function record can replace.
  functionCaps.value1 = 999;
}

Z8ProductInfo_NESPOL_M01::~Z8ProductInfo_NESPOL_M01() = default;

// Makes the copy with the copy constructor and returns it as a raw pointer from new, so the caller
// has to take ownership of it.
Z8ProductInfo_NESPOL_M01* Z8ProductInfo_NESPOL_M01::clone() const { return new Z8ProductInfo_NESPOL_M01(*this); }

}  // namespace Orno
