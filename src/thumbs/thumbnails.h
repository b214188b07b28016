#pragma once

// Thumbnails for a page: what decoding costs, the budget that bounds it, making one, making many on workers,
// and the folder beside the page that keeps them.
#include "decode_budget.h"
#include "decode_cost.h"
#include "thumbnail.h"
#include "thumbnail_folder.h"
#include "thumbnail_pool.h"
