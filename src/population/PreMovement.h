#ifndef ZEN_POPULATION_PREMOVEMENT_H
#define ZEN_POPULATION_PREMOVEMENT_H

#include <string>

class OutputHandler;
class Population;
class RandomSource;

namespace tinyxml2 {
class XMLElement;
}

// Pre-movement (response) times from the persons file: a "pre_movement" child of a placement
// request ("distribution"/"dist") sets the times of the pedestrians it places, one of a "person"
// element that person's time (it takes precedence). Element:
//   <pre_movement distribution="constant" value="s"/>
//   <pre_movement distribution="uniform" min="s" max="s"/>
//   <pre_movement distribution="normal" mean="s" sigma="s" min="s" max="s"/>
//   <pre_movement distribution="lognormal" mu="ln s" sigma="ln s" min="s" max="s"/>
// normal and log-normal are truncated to [min, max] (drawn again until inside). The draws come
// after every other draw of the set-up, pedestrian by pedestrian in id order, so a file without
// such elements draws nothing and runs as before, and the same seed gives the same times.
class PreMovement {
public:
    // Reads the times of the persons file whose root is given (file: its name, for messages) and
    // sets them on the population's pedestrians, numbered as the distributor numbers them: the
    // subroom requests in file order, then the room requests with a positive number. Logs one
    // line per pedestrian with a time to log. Returns the number of pedestrians that got one. Fatal on
    // a malformed element.
    static int Apply(const tinyxml2::XMLElement* root, const std::string& file, Population& population,
                     RandomSource& random, OutputHandler& log);
    // One draw of the element's distribution (s); fatal when malformed.
    static double Draw(const tinyxml2::XMLElement* element, const std::string& origin, RandomSource& random);
};

#endif
