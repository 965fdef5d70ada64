/*
 * Loads an XML input file, reads attributes by rule and converts doubles to int. LoadXmlRoot
 * returns an element that lives inside the caller's document, so doc has to outlive every use of
 * it. ReadAttribute likewise returns a pointer into the document, or the rule's fallback. Unknown
 * attributes lead to warnings, whereas a missing required one is fatal.
 */
#include "base/XmlInput.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "base/FatalError.h"
#include "base/OutputHandler.h"

tinyxml2::XMLElement* LoadXmlRoot(OutputHandler& log, tinyxml2::XMLDocument& doc, const std::string& file,
                                  const char* rootName, const char* kind)
{
    if (doc.LoadFile(file.c_str()) != tinyxml2::XML_SUCCESS) {
        const char* description = doc.ErrorStr();
        log.Write("ERROR: \t%s", description != nullptr ? description : "");
        Fatal("ERROR: \t could not parse the %s file", kind);
    }
    tinyxml2::XMLElement* root = doc.RootElement();
    if (root == nullptr) {
        Fatal("ERROR:\tRoot element does not exist");
    }
    if (std::strcmp(root->Name(), rootName) != 0) {
        Fatal("ERROR:\tRoot element value is not '%s'.", rootName);
    }
    return root;
}

int TruncateToInt(double value, int nanValue)
{
    // NaN has to be caught first: it fails both comparisons below and would reach the cast, which
    // is undefined for it.
    if (std::isnan(value))
        return nanValue;
    // Clamped before the cast, since converting a double beyond the range of int is undefined. So
    // 3e9 gives INT_MAX and -2.7 gives -2.
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

const char* ReadAttribute(const tinyxml2::XMLElement* e, const AttributeRule& rule, const std::string& file)
{
    const char* value = e->Attribute(rule.name);
    // An attribute written as name="" is present with an empty value; whether that counts as given
    // depends on rule.empty.
    const bool given = value != nullptr && (rule.empty == EmptyAttribute::Given || value[0] != '\0');
    if (given)
        return value;
    if (rule.required) {
        Fatal("ERROR: \t<%s> in file <%s>: missing attribute '%s'", e->Name(), file.c_str(), rule.name);
    }
    return rule.fallback;
}

void WarnUnknownAttributes(OutputHandler& log, const tinyxml2::XMLElement* e, std::initializer_list<const char*> known,
                           const std::string& file)
{
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) {
        bool found = false;
        for (const char* name : known)
            found = found || std::strcmp(name, a->Name()) == 0;
        if (!found)
            log.Write("WARNING: \t<%s> in line %d of file <%s>: unknown attribute '%s' is ignored", e->Name(),
                       e->GetLineNum(), file.c_str(), a->Name());
    }
}
