// The standard and common control classes, handed to the windows layer as
// system classes when the program starts. Every common control is there from
// the start: no InitCommonControls step is needed.
#include <iterator>

#include "control_procs.h"
#include "system_classes.h"

// Referenced by the controls target's link options, so that this file (and
// with it the registration below) is linked into every program that links
// the controls layer, whether or not the program names a control itself.
extern "C" {
extern const int vistrel_win32_controls_linked;
const int vistrel_win32_controls_linked = 1;
}

namespace vistrel::win32::ctl {
namespace {

constexpr UINT kParentDc = CS_PARENTDC | CS_DBLCLKS;
constexpr UINT kRedraw = CS_HREDRAW | CS_VREDRAW;

const user::SystemClass kControlClasses[] = {
    {"BUTTON", kParentDc | kRedraw, buttonProc, 0, IDC_ARROW},
    {"STATIC", CS_PARENTDC, staticProc, 0, IDC_ARROW},
    {"EDIT", kParentDc, editProc, 0, IDC_IBEAM},
    {"COMBOBOX", kParentDc | kRedraw, comboProc, 0, IDC_ARROW},
    {"ComboBoxEx32", kParentDc | kRedraw, comboExProc, 0, IDC_ARROW},
    {"LISTBOX", kParentDc, listProc, 0, IDC_ARROW},
    {"SCROLLBAR", kParentDc | kRedraw, scrollProc, 0, IDC_ARROW},
    {"SysListView32", CS_DBLCLKS | kRedraw, listViewProc, 0, IDC_ARROW},
    {"SysHeader32", CS_DBLCLKS | kRedraw, headerProc, 0, IDC_ARROW},
    {"SysTabControl32", CS_DBLCLKS | kRedraw, tabProc, 0, IDC_ARROW},
    {"msctls_trackbar32", kRedraw, trackbarProc, 0, IDC_ARROW},
    {"msctls_progress32", kRedraw, progressProc, 0, IDC_ARROW},
    {"msctls_updown32", kRedraw, upDownProc, 0, IDC_ARROW},
    {"SysDateTimePick32", kRedraw, dateTimeProc, 0, IDC_ARROW},
    {"tooltips_class32", CS_SAVEBITS, toolTipProc, 0, IDC_ARROW},
    {"ToolbarWindow32", CS_DBLCLKS, toolbarProc, 0, IDC_ARROW},
    {"RichEdit20A", CS_DBLCLKS, richEditProc, 0, IDC_IBEAM},
};

const bool kRegistered = (user::addSystemClasses(kControlClasses, std::size(kControlClasses)), true);

}  // namespace
}  // namespace vistrel::win32::ctl
