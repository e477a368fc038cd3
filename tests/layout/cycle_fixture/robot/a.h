// The cycle check's fixture: a and b call each other (b through a source named after its
// header); c only uses them and lies on no cycle.
#pragma once

int a();
