// The staff rows of the page as the staff renderer last drew them.
#include "render/staff_rows.h"

StaffRowTable g_StaffRows;

void ResetStaffRowsForTests() { g_StaffRows = StaffRowTable{}; }
