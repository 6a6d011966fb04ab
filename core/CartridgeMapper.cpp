/*
 * Runs a mapper's restore() at most once, whatever its result, until reset() installs another.
 */
#include "core/CartridgeMapper.h"

bool MappingGuard::restore()
{
    if (!mapper_ || restored_)
        return true;
    restored_ = true;
    return mapper_->restore();
}

void MappingGuard::reset(std::unique_ptr<CartridgeMapper> mapper)
{
    restore();
    mapper_ = std::move(mapper);
    restored_ = false;
}
