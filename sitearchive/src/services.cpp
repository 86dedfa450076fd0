/*
 * Fills in the capability records of the service products and writes and reads them. A service
 * constructor appends its code to the chain and sets the remote-access values. The class templates
 * built on it then call setServiceValues or setLineModelValues for the records of the admin or
 * recording kind. The four family methods of a kind let the remote-access base go first and then
 * handle the kind's own records in one fixed order, so writer and reader have to change together.
 */
#include "services.h"

#include "z8archive.h"
#include "z8stream.h"

namespace Orno {

// ---- services ---------------------------------------------------------------

Z8ProductInfo_TROLVEN_Service::Z8ProductInfo_TROLVEN_Service(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_RemoteAccessable(TypeService, 1, kRootCode, oem, name) {}

// Delegates to the root constructor, so the chain starts at the root code and the service code
// comes second; derived line and model classes append theirs afterwards. A MESKOR M01 recording
// service ends up with 30000, 30021, 31021, 31121.
Z8ProductInfo_TROLVEN_Service::Z8ProductInfo_TROLVEN_Service(std::uint32_t serviceCode, std::uint32_t oem,
                                                             const Z8String& name)
    : Z8ProductInfo_TROLVEN_Service(oem, name) {
  modelCodes.push_back(serviceCode);
  auto& access = remoteAccessableCaps;
  // Flags 1 to 14 are each assigned here, so these values do not depend on the record's defaults.
  access.flag1 = access.flag5 = access.flag11 = true;
  access.flag2 = access.flag3 = access.flag4 = false;
  access.flag6 = access.flag7 = access.flag8 = access.flag9 = access.flag10 = false;
  access.flag12 = access.flag13 = access.flag14 = false;
  characterSetCaps.characterSet = 1;
}

Z8ProductInfo_TROLVEN_Service::~Z8ProductInfo_TROLVEN_Service() = default;

// Returns a new object that the caller owns. The class templates override this with their own
// type, because copying through this class would slice off their records.
Z8ProductInfo_TROLVEN_Service* Z8ProductInfo_TROLVEN_Service::clone() const {
  return new Z8ProductInfo_TROLVEN_Service(*this);
}

// ---- admin kind -------------------------------------------------------------

Z8AdminService::Z8AdminService(std::uint32_t serviceCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_TROLVEN_Service(serviceCode, oem, name) {}

Z8AdminService::~Z8AdminService() = default;

// Not virtual: the constructor of Z8TrolvenService finds it by name through its Kind argument,
// hiding the empty version of the base. Line services skip this call and keep the record defaults.
void Z8AdminService::setServiceValues(std::uint32_t, std::uint32_t) {
  auto& admin = remoteAdminCaps;
  admin.flag1 = false;
  admin.value2 = 0;
  admin.flag3 = admin.flag4 = admin.flag5 = admin.flag6 = false;
  admin.value7 = admin.value8 = 0;
}

// Runs last in a line model's constructor. It assigns the same eight fields as setServiceValues,
// but differs in value2, flag6 and value7.
void Z8AdminService::setLineModelValues(std::uint32_t, bool) {
  auto& admin = remoteAdminCaps;
  admin.flag1 = false;
  admin.value2 = 2;
  admin.flag3 = admin.flag4 = admin.flag5 = false;
  admin.flag6 = true;
  admin.value7 = 1;
  admin.value8 = 0;
}

// The direct base has no family override of its own, so the call goes to the remote-access class.
void Z8AdminService::writeFamilyArchive(Z8Archive& a) const {
  Z8ProductInfo_RemoteAccessable::writeFamilyArchive(a);
  a.writeObject(ItemRemoteAdminCaps, remoteAdminCaps);
}

// Stream records are written without an item id, so only their position identifies them;
// readFamilyStream must follow the same order.
void Z8AdminService::writeFamilyStream(Z8Stream& s) const {
  Z8ProductInfo_RemoteAccessable::writeFamilyStream(s);
  remoteAdminCaps.writeStream(s);
}

void Z8AdminService::readFamilyArchive(Z8Archive& a) {
  Z8ProductInfo_RemoteAccessable::readFamilyArchive(a);
  a.readObject(ItemRemoteAdminCaps, remoteAdminCaps);
}

void Z8AdminService::readFamilyStream(Z8Stream& s) {
  Z8ProductInfo_RemoteAccessable::readFamilyStream(s);
  remoteAdminCaps.readStream(s);
}

// ---- recording kind ---------------------------------------------------------

namespace {
constexpr std::uint32_t kOem110Id = 1000000;
}

Z8RecordingService::Z8RecordingService(std::uint32_t serviceCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_TROLVEN_Service(serviceCode, oem, name) {}

Z8RecordingService::~Z8RecordingService() = default;

// Shared by both value setters; the id set goes into the search record and the event record alike.
void Z8RecordingService::setSearchValues(std::set<std::uint32_t> ids, bool clipFlag7, std::uint8_t searchValue8) {
  auto& search = remoteSearchCaps;
  search.value1 = 3;
  search.value2 = 1;
  search.value3 = 2;
  search.flag4 = search.flag5 = false;
  search.flag6 = true;
  search.value8 = searchValue8;
  // This has to be a copy, because the same set is moved into eventCaps further down and is not
  // usable after that.
  search.set7 = ids;
  auto& clip = remoteClipCopyCaps;
  clip.value1 = 2;
  clip.flag2 = clip.flag3 = true;
  clip.flag4 = clip.flag5 = false;
  clip.flag6 = true;
  clip.flag7 = clipFlag7;
  clip.flag8 = clip.flag9 = true;
  eventCaps.set1 = std::move(ids);
  eventCaps.value2 = 2;
}

// Eight ids, or nine for OEM code 110. Service code 30051 gets search value8 0 and the others get
// 1.
void Z8RecordingService::setServiceValues(std::uint32_t serviceCode, std::uint32_t oem) {
  std::set<std::uint32_t> ids{1, 100, 104, 120, 201, 203, 205, 500000};
  if (oem == 110) ids.insert(kOem110Id);
  setSearchValues(std::move(ids), true, serviceCode == kBackupCode ? 0 : 1);
}

// Unlike the service set, this one lacks id 120. The flag comes from the model code: 32121 / 1000
// is 32, so OEM code 110 gets eight ids there, while 31121 / 1000 is 31 and stays at seven.
void Z8RecordingService::setLineModelValues(std::uint32_t oem, bool oem110Id) {
  std::set<std::uint32_t> ids{1, 100, 104, 201, 203, 205, 500000};
  if (oem110Id && oem == 110) ids.insert(kOem110Id);
  setSearchValues(std::move(ids), false, 1);
}

void Z8RecordingService::writeFamilyArchive(Z8Archive& a) const {
  Z8ProductInfo_RemoteAccessable::writeFamilyArchive(a);
  a.writeObject(ItemRemoteSearchCaps, remoteSearchCaps);
  a.writeObject(ItemRemoteClipCopyCaps, remoteClipCopyCaps);
  a.writeObject(ItemEventCaps, eventCaps);
}

// The order search, clip copy, events is the stream format itself; swapping two lines here without
// readFamilyStream would make each record read the other's bytes.
void Z8RecordingService::writeFamilyStream(Z8Stream& s) const {
  Z8ProductInfo_RemoteAccessable::writeFamilyStream(s);
  remoteSearchCaps.writeStream(s);
  remoteClipCopyCaps.writeStream(s);
  eventCaps.writeStream(s);
}

void Z8RecordingService::readFamilyArchive(Z8Archive& a) {
  Z8ProductInfo_RemoteAccessable::readFamilyArchive(a);
  a.readObject(ItemRemoteSearchCaps, remoteSearchCaps);
  a.readObject(ItemRemoteClipCopyCaps, remoteClipCopyCaps);
  a.readObject(ItemEventCaps, eventCaps);
}

void Z8RecordingService::readFamilyStream(Z8Stream& s) {
  Z8ProductInfo_RemoteAccessable::readFamilyStream(s);
  remoteSearchCaps.readStream(s);
  remoteClipCopyCaps.readStream(s);
  eventCaps.readStream(s);
}

// ---- client programs --------------------------------------------------------

Z8ProductInfo_DUMREK::Z8ProductInfo_DUMREK(std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo(TypeClient, 1, kRootCode, oem, name) {}

// Appends the program's code behind the root code that the delegated constructor passes on.
Z8ProductInfo_DUMREK::Z8ProductInfo_DUMREK(std::uint32_t programCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DUMREK(oem, name) {
  modelCodes.push_back(programCode);
}

Z8ProductInfo_DUMREK::~Z8ProductInfo_DUMREK() = default;

Z8ProductInfo_DUMREK* Z8ProductInfo_DUMREK::clone() const { return new Z8ProductInfo_DUMREK(*this); }

}  // namespace Orno
