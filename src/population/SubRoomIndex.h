#ifndef ZEN_POPULATION_SUBROOMINDEX_H
#define ZEN_POPULATION_SUBROOMINDEX_H

#include <cstddef>
#include <memory>
#include <vector>

class Building;
class Pedestrian;
class SubRoom;

// Which pedestrians stand in which subroom, rebuilt from the pedestrians like the linked-cell
// grid: the subrooms room by room in the building's order, and the members of each in the order
// they entered it (their entry stamps, Pedestrian::GetSubRoomEntry). A pedestrian whose stamp is
// 0 stands in no subroom and is not listed. Refers to the pedestrians without owning them: valid
// until one of them is destroyed or enters or leaves a subroom, up to the next Rebuild.
class SubRoomIndex {
public:
    // A run of the listing, in its order: the members of one subroom, or of all subrooms.
    class Members {
    public:
        Members() = default;
        Members(Pedestrian* const* first, Pedestrian* const* last) : _first(first), _last(last) {}
        Pedestrian* const* begin() const { return _first; }
        Pedestrian* const* end() const { return _last; }
        size_t size() const { return static_cast<size_t>(_last - _first); }
        bool empty() const { return _first == _last; }
        Pedestrian* operator[](size_t i) const { return _first[i]; }

    private:
        Pedestrian* const* _first = nullptr;
        Pedestrian* const* _last = nullptr;
    };

    // Lists the pedestrians (not owned) with a non-zero entry stamp under the subroom their room
    // and subroom ids name (positions in the building), by one counting pass that starts from
    // the last listing: those that stayed keep their order, those that came in since follow by
    // stamp. A listed pedestrian whose ids name no subroom of the building is fatal.
    void Rebuild(const Building& building, const std::vector<std::unique_ptr<Pedestrian>>& peds);

    // Every listed pedestrian, subroom by subroom.
    Members All() const;
    // The members of the subroom at room position room, subroom position subroom; none for a
    // position outside the building of the last Rebuild.
    Members Of(int room, int subroom) const;
    // The members of that subroom of the building.
    Members Of(const SubRoom& subroom) const;
    size_t Size() const { return _listed.size(); }

    // The subrooms in listing order ("slots"), for a pass over them all.
    size_t Slots() const { return _subrooms.size(); }
    Members InSlot(size_t slot) const;
    SubRoom* SubRoomAt(size_t slot) const { return _subrooms[slot]; }
    // Slot of the subroom that a pedestrian's room and subroom ids name, or -1 for none.
    long SlotOf(const Pedestrian& ped) const;

private:
    std::vector<SubRoom*> _subrooms;        // not owned; per slot
    std::vector<size_t> _roomFirst;         // per room position: its first slot (one more at the end)
    std::vector<size_t> _first;             // per slot: its first entry in _listed (one more at the end)
    std::vector<Pedestrian*> _listed;       // not owned; subroom by subroom, each in entry order
    std::vector<unsigned long long> _stamp; // per entry of _listed: the stamp it was listed with
    // Scratch of Rebuild, kept to reuse their storage.
    std::vector<Pedestrian*> _byRank;       // those that stayed, at their place in the last listing
    std::vector<Pedestrian*> _entered;      // those that came in since
    std::vector<size_t> _cursor;            // per slot: the next entry to fill
};

#endif
