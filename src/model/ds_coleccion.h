#pragma once

#include <memory>
#include <stdexcept>
#include <vector>

namespace norva::model::detail {

// An ordered collection that owns its items: 0-based positions, and removing
// an item moves the later ones up one place.
template<typename Item>
class ds_coleccion
{
public:
    ds_coleccion() = default;
    ds_coleccion(const ds_coleccion &) = delete;
    ds_coleccion &operator=(const ds_coleccion &) = delete;

    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }
    // Frees the item at the position.
    void Delete(int index) { m_items.erase(m_items.begin() + checked(index)); }
    // Position of the item; -1 when it is not in this collection.
    int IndexOf(const Item *item) const
    {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].get() == item)
                return int(i);
        }
        return -1;
    }
    void Remove(const Item *item)
    {
        const int index = IndexOf(item);
        if (index >= 0)
            Delete(index);
    }
    // Frees every item the predicate picks, keeping the others in order, in
    // one pass.
    template<typename Pred>
    void RemoveIf(Pred pred)
    {
        std::erase_if(m_items, [&](const std::unique_ptr<Item> &item) { return pred(*item); });
    }

protected:
    Item *append(std::unique_ptr<Item> item)
    {
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }
    Item *at(int index) const { return m_items[size_t(checked(index))].get(); }

private:
    int checked(int index) const
    {
        if (index < 0 || index >= Count())
            throw std::out_of_range("collection index out of range");
        return index;
    }

    std::vector<std::unique_ptr<Item>> m_items;
};

} // namespace norva::model::detail
