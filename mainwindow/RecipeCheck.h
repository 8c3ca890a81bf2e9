#pragma once

// main_form.CheckActiveToolRecipe, run by every load of a tool: the tool's
// standard recipe ([STANDARD] REZEPT of its SETTINGS.INI) becomes the loaded
// recipe, the controllers' parameters are read when online, and hint 123 is
// queued when they differ from it. Without a standard recipe every recipe
// value is NoValue.
namespace RecipeCheck {

void CheckActiveToolRecipe();

}  // namespace RecipeCheck
