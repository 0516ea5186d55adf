// The row of page markers under a paged dialog: copies of its hidden
// "template" child, one a page.
#pragma once

class engLayout;
class engLayoutObject;

// Keeps one shown copy of the template per page, none for a single page, and
// hides the template; copies taken away are forgotten by the layout before
// they are deleted. Returns the template, or null when the row has none (the
// row is then left as it is).
engLayoutObject* FitPageMarkers(engLayout* layout, engLayoutObject* pages, int pageCount);
